#include "run_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace test_support {

namespace {

// Close-on-exec keeps these descriptors out of the program. If it inherited the write end of its
// own input pipe, it would never see end of input.
void make_pipe(int fds[2]) {
    if (pipe2(fds, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
}

// A pseudo-terminal's two ends; the program's end writes bytes as they are,
// with no carriage return added before a line feed.
void make_terminal(int& master, int& slave) {
    master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        throw std::runtime_error("no pseudo-terminal");
    }
    const char* name = ptsname(master);
    slave = name != nullptr ? open(name, O_RDWR | O_NOCTTY | O_CLOEXEC) : -1;
    termios mode{};
    if (slave < 0 || tcgetattr(slave, &mode) != 0) {
        throw std::runtime_error("no pseudo-terminal");
    }
    mode.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    tcsetattr(slave, TCSANOW, &mode);
}

// The environment of the parent with the changes applied.
std::vector<std::string> environment(const std::vector<std::string>& changes) {
    std::vector<std::string> out;
    // An entry without '=' is its own name, since substr then takes all of it. With changes "A=1"
    // and "B", inherited A and B are both dropped and only "A=1" is added back.
    const auto name_of = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        bool changed = false;
        for (const std::string& c : changes) {
            changed = changed || name_of(c) == name_of(entry);
        }
        if (!changed) {
            out.push_back(entry);
        }
    }
    for (const std::string& c : changes) {
        if (c.find('=') != std::string::npos) {
            out.push_back(c);
        }
    }
    return out;
}

// In a cross build, the command that runs a program built for the target:
// the emulator that runs the tests themselves.
std::vector<std::string> emulator() {
    std::vector<std::string> words;
#ifdef EXPRLEX_TEST_EMULATOR
    const std::string command = EXPRLEX_TEST_EMULATOR;
    for (std::size_t from = 0; from <= command.size();) {
        const std::size_t bar = std::min(command.find('|', from), command.size());
        words.push_back(command.substr(from, bar - from));
        from = bar + 1;
    }
#endif
    return words;
}

}  // namespace

process_result run_process(const std::string& path, const std::vector<std::string>& args,
                           const process_options& options) {
    int in[2], out[2], err[2];
    make_pipe(in);
    make_pipe(err);
    if (options.out == output_to::terminal) {
        make_terminal(out[0], out[1]);
    } else {
        make_pipe(out);
    }
    if (options.out == output_to::broken_pipe) {
        close(out[0]);
    }

    std::vector<std::string> words = emulator();
    words.push_back(path);
    std::vector<char*> argv;
    for (auto& w : words) {
        argv.push_back(&w[0]);
    }
    for (const auto& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    std::vector<std::string> env = environment(options.env);
    std::vector<char*> envp;
    for (auto& e : env) {
        envp.push_back(&e[0]);
    }
    envp.push_back(nullptr);

    const pid_t pid = fork();
    if (pid < 0) {
        throw std::runtime_error("fork failed");
    }
    if (pid == 0) {
        signal(SIGPIPE, options.sigpipe_ignored ? SIG_IGN : SIG_DFL);
        dup2(in[0], 0);
        if (options.out == output_to::closed) {
            close(1);
        } else {
            dup2(out[1], 1);
        }
        dup2(err[1], 2);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);

    // Feed the input and drain both outputs together, so that no side blocks.
    signal(SIGPIPE, SIG_IGN);
    process_result result;
    std::size_t written = 0;
    int in_fd = in[1];
    if (options.input.empty()) {
        close(in_fd);
        in_fd = -1;
    }
    bool out_open = options.out != output_to::broken_pipe;
    bool err_open = true;
    char buf[65536];
    while (out_open || err_open || in_fd >= 0) {
        pollfd fds[3];
        nfds_t n = 0;
        if (out_open)
            fds[n++] = {out[0], POLLIN, 0};
        if (err_open)
            fds[n++] = {err[0], POLLIN, 0};
        if (in_fd >= 0)
            fds[n++] = {in_fd, POLLOUT, 0};
        if (poll(fds, n, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (nfds_t i = 0; i < n; ++i) {
            if (fds[i].revents == 0)
                continue;
            if (fds[i].fd == in_fd) {
                const std::string& input = options.input;
                const ssize_t w = write(in_fd, input.data() + written, input.size() - written);
                if (w > 0)
                    written += static_cast<std::size_t>(w);
                if (w < 0 || written == input.size()) {
                    close(in_fd);
                    in_fd = -1;
                }
                continue;
            }
            const bool is_out = fds[i].fd == out[0];
            // A terminal's reader sees EIO once the program's end is closed.
            const ssize_t r = read(fds[i].fd, buf, sizeof buf);
            if (r > 0) {
                (is_out ? result.out : result.err).append(buf, static_cast<std::size_t>(r));
            }
            const std::size_t line_end = result.out.find('\n');
            const bool enough =
                is_out && options.out == output_to::first_line && line_end != std::string::npos;
            if (enough) {
                result.out.resize(line_end + 1);
            }
            if (r <= 0 || enough) {
                close(fds[i].fd);
                (is_out ? out_open : err_open) = false;
            }
        }
    }

    int wstatus = 0;
    while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
    }
    result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    result.signal = WIFSIGNALED(wstatus) ? WTERMSIG(wstatus) : 0;
    return result;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

}  // namespace test_support
