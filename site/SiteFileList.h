#pragma once
// The files and folders below a selected page's folder, sorted by relative path.
// Declared in full with the site walk.
