// The command users run. Loading the interface libraries takes milliseconds, and a stop signal
// in that time would end the process with nothing saved: this small program holds the stop
// signals back at once and starts the real one, which takes them over first thing in its main.
// A signal that came meanwhile is then handled as any other. The program lies beside this one
// in the build tree and in its own folder once installed.
#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

namespace {

constexpr char kProgram[] = "tarvex-bin";
// From this executable's folder to the installed program's, set by the build.
constexpr char kInstalledFolder[] = TARVEX_PROGRAM_FROM_LAUNCHER "/";

// The folder of this executable, with its trailing slash; false when it cannot be found.
bool OwnFolder(char* path, size_t size) {
    const ssize_t length = ::readlink("/proc/self/exe", path, size - 1);
    if (length <= 0) return false;
    path[length] = '\0';
    char* slash = strrchr(path, '/');
    if (!slash) return false;
    slash[1] = '\0';
    return true;
}

}  // namespace

int main(int, char** argv) {
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGTERM);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGHUP);
    sigprocmask(SIG_BLOCK, &stops, nullptr);

    char path[4096];
    if (!OwnFolder(path, sizeof path - sizeof kInstalledFolder - sizeof kProgram)) {
        fprintf(stderr, "Tarvex: cannot find its own folder: %s\n", strerror(errno));
        return 1;
    }
    char* const folderEnd = path + strlen(path);
    strcat(path, kProgram);
    if (access(path, X_OK) != 0) {
        strcpy(folderEnd, kInstalledFolder);
        strcat(path, kProgram);
    }
    execv(path, argv);
    fprintf(stderr, "Tarvex: cannot start %s: %s\n", path, strerror(errno));
    return 1;
}
