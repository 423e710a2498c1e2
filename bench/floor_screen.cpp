// The floor program: what a terminal program with nothing to compute would do. It writes a
// prepared screen in one write; given prepared steps as well, it then writes the next of them,
// in turn, in one write for each key it reads, and so it is the floor for a key's update too.
// It keeps to the C library, so that no C++ library is loaded to slow its start.
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>

namespace {

struct Prepared {
    char* Bytes = nullptr;
    ssize_t Size = 0;
};

bool ReadWhole(const char* path, Prepared& prepared) {
    int file = open(path, O_RDONLY);
    struct stat status {};
    if (file < 0 || fstat(file, &status) != 0) return false;
    prepared.Size = static_cast<ssize_t>(status.st_size);
    prepared.Bytes = static_cast<char*>(std::malloc(static_cast<std::size_t>(status.st_size) + 1));
    bool whole =
        prepared.Bytes != nullptr &&
        read(file, prepared.Bytes, static_cast<std::size_t>(prepared.Size)) == prepared.Size;
    close(file);
    return whole;
}

bool WriteWhole(const Prepared& prepared) {
    return write(STDOUT_FILENO, prepared.Bytes, static_cast<std::size_t>(prepared.Size)) ==
           prepared.Size;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    Prepared screen;
    if (!ReadWhole(argv[1], screen)) return 2;
    const int stepCount = argc - 2;
    Prepared* steps =
        static_cast<Prepared*>(std::calloc(static_cast<std::size_t>(argc), sizeof(Prepared)));
    if (steps == nullptr) return 2;
    for (int step = 0; step < stepCount; ++step)
        if (!ReadWhole(argv[step + 2], steps[step])) return 2;
    if (stepCount > 0) {
        // Keys one at a time as they are typed, not echoed, and the steps' bytes sent on as
        // they are (a line feed only goes down a row).
        termios modes{};
        if (tcgetattr(STDIN_FILENO, &modes) != 0) return 2;
        modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
        modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
        modes.c_cc[VMIN] = 1;
        modes.c_cc[VTIME] = 0;
        if (tcsetattr(STDIN_FILENO, TCSANOW, &modes) != 0) return 2;
    }
    if (!WriteWhole(screen)) return 1;
    if (stepCount == 0)
        for (;;) pause();
    for (int next = 0;;) {
        char keys[64];
        ssize_t got = read(STDIN_FILENO, keys, sizeof keys);
        if (got <= 0) return got == 0 ? 0 : 1;
        for (ssize_t key = 0; key < got; ++key, next = (next + 1) % stepCount)
            if (!WriteWhole(steps[next])) return 1;
    }
}
