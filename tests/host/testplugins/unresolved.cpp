// A plug-in library that cannot load: it needs a function that no library defines, and the
// loader resolves every symbol at load.
int missingFunctionOfTheTests(int);

int useMissingFunction(int x) {
    return missingFunctionOfTheTests(x);
}
