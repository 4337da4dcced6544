/* A tiny shared object for the library loader's tests. */
int PlatTestLibraryValue(void) { return 4217; }
