/* btparse-keys: the number of distinct keys of the regular entries (not @comment, @string or
 * @preamble) that btparse reads without error from a .bib file, for scripts/corpus.py to compare
 * with the publications of an import. btparse's own messages go to standard error.
 * Build: cc -O2 btparse-keys.c -lbtparse (Debian package libbtparse-dev). */
#include <btparse.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int compare(const void *a, const void *b) {
    return strcmp(*(char *const *)a, *(char *const *)b);
}

int main(int argc, char **argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s file.bib\n", argv[0]);
        return 2;
    }
    FILE *f = fopen(argv[1], "r");
    if (!f) {
        perror(argv[1]);
        return 2;
    }
    bt_initialize();
    size_t count = 0, room = 0;
    char **keys = NULL;
    boolean status;
    AST *entry;
    while ((entry = bt_parse_entry(f, argv[1], 0, &status))) {
        const char *key = bt_entry_key(entry);
        if (status && bt_entry_metatype(entry) == BTE_REGULAR && key) {
            if (count == room) {
                room = room ? 2 * room : 256;
                keys = realloc(keys, room * sizeof *keys);
                if (!keys) {
                    perror("realloc");
                    return 2;
                }
            }
            keys[count++] = strdup(key);
        }
        bt_free_ast(entry);
    }
    fclose(f);
    qsort(keys, count, sizeof *keys, compare);
    size_t distinct = 0;
    for (size_t i = 0; i < count; ++i)
        if (i == 0 || strcmp(keys[i], keys[i - 1]) != 0)
            ++distinct;
    printf("%zu\n", distinct);
    for (size_t i = 0; i < count; ++i)
        free(keys[i]);
    free(keys);
    bt_cleanup();
    return 0;
}
