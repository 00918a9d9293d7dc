// Runs a command as a job-control shell runs a foreground job: in a process group of its own
// that owns the terminal, so that Ctrl-Z (SIGTSTP) stops it and fg (SIGCONT) resumes it.
//   foreground_job PIDFILE COMMAND [ARGS...]   writes the job's process id to PIDFILE first
#include <unistd.h>

#include <csignal>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    if (FILE* file = std::fopen(argv[1], "w")) {
        std::fprintf(file, "%d\n", static_cast<int>(getpid()));
        std::fclose(file);
    }
    setpgid(0, 0);
    std::signal(SIGTTOU, SIG_IGN);  // taking the terminal from the background
    tcsetpgrp(STDIN_FILENO, getpgrp());
    std::signal(SIGTTOU, SIG_DFL);
    execvp(argv[2], argv + 2);
    std::perror("foreground_job");
    return 127;
}
