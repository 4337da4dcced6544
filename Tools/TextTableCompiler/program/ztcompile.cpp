// ztcompile: compiles a text-table source into a text-table file.
//
//   ztcompile <source.txt> <table file, e.g. Errors.zte>

#include "Tools/TextTableCompiler/TextTableCompiler.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: ztcompile <source.txt> <table file>\n");
        return 2;
    }
    std::string error;
    if (!TextTableCompiler::CompileFile(argv[1], argv[2], &error)) {
        std::fprintf(stderr, "ztcompile: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
