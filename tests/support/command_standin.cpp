// A stand-in for an outside command. Linked under the command's name into a
// directory put first on PATH, it appends its argument list as one JSON line
// to $QEL_STANDIN_DIR/calls.jsonl and answers with the scripted output:
// <name>.<n>.out / .err / .rc for its n-th call (from 1), else
// <name>.args-<key>.out / .err / .rc for exactly its argument list (the key
// is standinArgumentKey of command_standins.h), else <name>.out / .err / .rc,
// else nothing and exit code 0. A <name>.sleep file makes every call wait
// that many milliseconds before it answers.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

namespace {

std::string jsonQuote(const std::string &text)
{
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20) {
                char buffer[8];
                std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
                out += buffer;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

bool readFile(const std::string &path, std::string &content)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::ostringstream buffer;
    buffer << in.rdbuf();
    content = buffer.str();
    return true;
}

int countCalls(const std::string &log, const std::string &name)
{
    std::ifstream in(log);
    std::string line;
    int count = 0;
    const std::string marker = "{\"program\":" + jsonQuote(name) + ",";
    while (std::getline(in, line)) {
        count += line.rfind(marker, 0) == 0 ? 1 : 0;
    }
    return count;
}

// FNV-1a (64 bit) over the arguments, each followed by a unit separator,
// written as 16 hexadecimal digits.
std::string argumentKey(int argc, char *argv[])
{
    std::uint64_t hash = 14695981039346656037ULL;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        argument += '\x1f';
        for (unsigned char c : argument) {
            hash ^= c;
            hash *= 1099511628211ULL;
        }
    }
    char buffer[17];
    std::snprintf(buffer, sizeof buffer, "%016llx", static_cast<unsigned long long>(hash));
    return buffer;
}

// The scripted file of this call: numbered, then for these arguments, then plain.
bool readScripted(const std::string &numbered, const std::string &byArguments, const std::string &plain,
                  const std::string &extension, std::string &content)
{
    return readFile(numbered + extension, content) || readFile(byArguments + extension, content)
           || readFile(plain + extension, content);
}

} // namespace

int main(int argc, char *argv[])
{
    const char *dirEnv = std::getenv("QEL_STANDIN_DIR");
    if (!dirEnv) {
        std::cerr << "command stand-in: QEL_STANDIN_DIR is not set\n";
        return 127;
    }
    const std::string dir = dirEnv;
    std::string name = argv[0];
    const auto slash = name.find_last_of('/');
    if (slash != std::string::npos) {
        name = name.substr(slash + 1);
    }
    const std::string log = dir + "/calls.jsonl";
    const int call = countCalls(log, name) + 1;

    std::string line = "{\"program\":" + jsonQuote(name) + ",\"args\":[";
    for (int i = 1; i < argc; ++i) {
        line += (i > 1 ? "," : "") + jsonQuote(argv[i]);
    }
    line += "]}\n";
    {
        std::ofstream out(log, std::ios::app | std::ios::binary);
        out << line;
    }

    const std::string numbered = dir + "/" + name + "." + std::to_string(call);
    const std::string byArguments = dir + "/" + name + ".args-" + argumentKey(argc, argv);
    const std::string plain = dir + "/" + name;
    std::string content;
    if (readFile(plain + ".sleep", content)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoll(content.c_str())));
    }
    if (readScripted(numbered, byArguments, plain, ".out", content)) {
        std::cout << content;
    }
    if (readScripted(numbered, byArguments, plain, ".err", content)) {
        std::cerr << content;
    }
    if (readScripted(numbered, byArguments, plain, ".rc", content)) {
        return std::atoi(content.c_str());
    }
    return 0;
}
