// Loads the core library as a program does and checks that OpenSSL still stands when the
// process's last exit handler runs: OpenSSL's own clean-up at exit races with worker threads
// that are still ending and frees their memory under them.
//   openssl_exit_check <path of the core library>
#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <unistd.h>

namespace {

// Registered before the library loads, so it runs after any exit handler OpenSSL registers.
void checkOpenSslStillStands()
{
    // After OpenSSL's clean-up has run, it refuses to initialise again.
    if (OPENSSL_init_crypto(0, nullptr) != 1) {
        std::fputs("OpenSSL was cleaned up by an exit handler\n", stderr);
        _exit(3);
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fputs("usage: openssl_exit_check <core library>\n", stderr);
        return 2;
    }
    std::atexit(checkOpenSslStillStands);
    if (!dlopen(argv[1], RTLD_NOW | RTLD_GLOBAL)) {
        std::fprintf(stderr, "the core library did not load: %s\n", dlerror());
        return 2;
    }
    // The first use, as the ledger's cipher check makes it.
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1)
        return 2;
    return 0;
}
