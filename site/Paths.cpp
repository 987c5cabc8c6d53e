// Implemented with the site walk and the Update run.
#include "site/Paths.h"
