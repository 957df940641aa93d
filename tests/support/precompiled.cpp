// The translation unit that builds the tests' precompiled header (see
// tests/CMakeLists.txt); it holds no code of its own.
