// The dialog template compiler refuses what would make a wrong dialog: the
// build stops on an unknown style, a dialog id given twice or a bad line.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Compiles one template file; the compiler's exit status.
int Compile(const std::string& templates) {
    const auto folder =
        std::filesystem::temp_directory_path() / ("dialog_compiler_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const auto input = folder / "dialogs.txt";
    std::ofstream(input) << templates;
    const std::string command = std::string(PYTHON_PROGRAM) + " " + DIALOG_COMPILER + " " + DIALOG_STYLES +
                                " " + (folder / "out.cpp").string() + " " + input.string() + " 2>/dev/null";
    const int status = std::system(command.c_str());
    std::filesystem::remove_all(folder);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(DialogTemplateCompiler, AcceptsStyleNamesAndNumbers) {
    EXPECT_EQ(Compile("DIALOG\t7\tA \\\"b\\\"\t0,0,10,10\tWS_POPUP|0x80\t8,Arial\n"
                      "CONTROL\tEDIT\t1\t\t1,1,5,5\tWS_CHILD|ES_NUMBER\tWS_EX_TOPMOST\n"),
              0);
}

TEST(DialogTemplateCompiler, RefusesWhatWouldMakeAWrongDialog) {
    const char* const bad[] = {
        "DIALOG\t7\tA\t0,0,10,10\tWS_POPUP|WS_NOSUCH\n",
        "DIALOG\t7\tA\t0,0,10,10\tWS_POPUP\nDIALOG\t7\tB\t0,0,10,10\tWS_POPUP\n",
        "CONTROL\tEDIT\t1\t\t1,1,5,5\tWS_CHILD\n",
        "DIALOG\t7\tA\t0,0,10\tWS_POPUP\n",
        "DIALOG\tseven\tA\t0,0,10,10\tWS_POPUP\n",
        "DIALOG\t7\tA\t0,0,10,10\tWS_POPUP\nCONTROL\tGADGET\t1\t\t1,1,5,5\tWS_CHILD\n",
        "DIALOG\t7\tA\\q\t0,0,10,10\tWS_POPUP\n",
        "WINDOW\t7\tA\t0,0,10,10\tWS_POPUP\n",
        "DIALOG\t7\tA\t0,0,10,10\tWS_POPUP||WS_CHILD\n",
    };
    for (const char* templates : bad)
        EXPECT_NE(Compile(templates), 0) << templates;
}

} // namespace
