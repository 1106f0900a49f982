// A run-time plug-in for the tests. Its parameter text is a comma list: a mode, then
// NAME=VALUE items.
//   set     adds the items to the variables, reports progress and records what the
//           progress call answered (PROGRESS_ANSWER), its own counter (PLUGIN_VALUE)
//           and the parameter text it was handed (PARAMS)
//   fail    answers -1
//   empty   answers an empty text
//   throw   raises an exception
//   short   announces 100 bytes more than it writes and leaves its text unterminated
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {

using Progress = std::int32_t (*)(std::int32_t, const char*);

std::string quoted(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + '"';
}

// The answer is made on the first call and handed out on the second.
std::string g_answer;

std::string answer(const char* state, const std::string& parameters, Progress progress, std::int32_t* value)
{
    std::string out = state;
    std::string::size_type start = parameters.find(',');
    while (start != std::string::npos) {
        const std::string::size_type end = parameters.find(',', start + 1);
        const std::string item = parameters.substr(start + 1, end == std::string::npos ? end : end - start - 1);
        const std::string::size_type eq = item.find('=');
        if (eq != std::string::npos)
            out += ',' + item.substr(0, eq) + ',' + quoted(item.substr(eq + 1));
        start = end;
    }
    const std::int32_t said = progress(50, "Halfway there");
    ++*value;
    out += ",PROGRESS_ANSWER," + std::to_string(said) + ",PLUGIN_VALUE," + std::to_string(*value);
    out += ",PARAMS," + quoted(parameters);
    return out;
}

} // namespace

extern "C" __attribute__((visibility("default"))) std::int32_t RunTimeExecute(std::intptr_t, const char* state,
                                                                               const char* parameters, Progress progress,
                                                                               std::int32_t* value, char* buffer)
{
    const std::string params = parameters;
    const std::string mode = params.substr(0, params.find(','));
    if (mode == "fail")
        return -1;
    if (mode == "throw")
        throw std::runtime_error("plug-in fault");
    if (mode == "empty") {
        if (buffer)
            buffer[0] = '\0';
        return 0;
    }
    if (!buffer)
        g_answer = answer(state, params, progress, value);
    const std::string& text = g_answer;
    const auto length = static_cast<std::int32_t>(text.size());
    if (mode == "short") {
        if (buffer)
            std::memcpy(buffer, text.data(), text.size()); // no terminating zero
        return length + 100;
    }
    if (buffer)
        std::memcpy(buffer, text.c_str(), text.size() + 1);
    return length;
}
