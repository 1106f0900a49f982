// A child program for the program-run tests: writes each argument it got on a line of
// its own into the file named by its first argument, then exits with the code given
// as its second argument.
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    std::FILE* out = std::fopen(argv[1], "w");
    if (!out)
        return 3;
    for (int i = 2; i < argc; ++i)
        std::fprintf(out, "%s\n", argv[i]);
    std::fclose(out);
    return std::atoi(argv[2]);
}
