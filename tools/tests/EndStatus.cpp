// end_status COMMAND [ARGS...]: runs COMMAND as its child and prints how it
// ended, "signal N" or "exit N", which a shell's $? cannot tell apart when
// a program exits with 128 + N. Exits 0 once COMMAND has ended, 125 when it
// cannot be run.
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: end_status COMMAND [ARGS...]\n", stderr);
        return 125;
    }
    const pid_t pid = fork();
    if (pid < 0) {
        std::fprintf(stderr, "end_status: cannot fork: %s\n", std::strerror(errno));
        return 125;
    }
    if (pid == 0) {
        execvp(argv[1], argv + 1);
        std::fprintf(stderr, "end_status: cannot run %s: %s\n", argv[1], std::strerror(errno));
        _exit(125);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            std::fprintf(stderr, "end_status: cannot wait: %s\n", std::strerror(errno));
            return 125;
        }
    }
    if (WIFSIGNALED(status)) {
        std::printf("signal %d\n", WTERMSIG(status));
    } else {
        std::printf("exit %d\n", WEXITSTATUS(status));
    }
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 125;
}
