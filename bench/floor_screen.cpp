// The floor for start-up: a program that writes a prepared screen in one write and then waits
// to be ended, as a terminal program with nothing to compute would.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    int file = open(argv[1], O_RDONLY);
    struct stat status {};
    if (file < 0 || fstat(file, &status) != 0) return 2;
    char* bytes = static_cast<char*>(std::malloc(static_cast<std::size_t>(status.st_size)));
    if (bytes == nullptr ||
        read(file, bytes, static_cast<std::size_t>(status.st_size)) != status.st_size)
        return 2;
    if (write(STDOUT_FILENO, bytes, static_cast<std::size_t>(status.st_size)) != status.st_size)
        return 1;
    for (;;) pause();
}
