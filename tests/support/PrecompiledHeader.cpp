// The one source of the target that owns the test programs' precompiled header; the header
// itself is made from the list in tests/CMakeLists.txt.
