// The orvel command: loads plug-ins, lists them, shows their help and runs imports.
#include <orvel/pluginloader.h>

int main() {
    return 0;
}
