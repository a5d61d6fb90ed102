// OpenSSL frees its global state from an exit handler of its own. A worker thread that used
// OpenSSL (the ledger's cipher check, a backup's encryption) may still be ending while the
// process exits: its own OpenSSL clean-up then runs beside that handler and both free the same
// memory, a crash on exit. The system takes the process's memory back anyway, so OpenSSL is
// told not to clean up at exit. Only the process's first OpenSSL initialisation can say so,
// hence an initialiser that runs when this library loads rather than a call in main().
#include <openssl/crypto.h>

namespace {

[[maybe_unused]] const bool kOpenSslLeftStandingAtExit =
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr) == 1;

} // namespace
