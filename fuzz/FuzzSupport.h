#pragma once

// What every fuzz target shares: the input turned into text as the HTTP
// component turns an answer into text, a prompt that shows nothing, and a
// check whose failure libFuzzer reports as a crash.

#include "platform/Prompt.h"
#include "platform/TextDecoding.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace FuzzSupport {

// An answer whose Content-Type names no charset: UTF-8 when the bytes are
// valid UTF-8, else Windows-1252, so both decodings are reached.
inline QString answerText(const std::uint8_t *data, std::size_t size)
{
    return TextDecoding::decode(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
}

// Messages of the readers go nowhere; it keeps no state between runs.
class SilentPrompt : public Prompt
{
public:
    Answer show(const QString &, const QString &, Buttons buttons, Icon) override
    {
        return buttons == Buttons::YesNo ? Answer::No : Answer::Ok;
    }
};

inline void installSilentPrompt()
{
    static SilentPrompt prompt;
    Prompt::install(&prompt);
}

} // namespace FuzzSupport

// A property every input must keep; a violation stops the run like a crash.
#define FUZZ_CHECK(condition)                                                  \
    do {                                                                       \
        if (!(condition)) {                                                    \
            std::fprintf(stderr, "FUZZ_CHECK failed: %s (%s:%d)\n", #condition, \
                         __FILE__, __LINE__);                                  \
            std::abort();                                                      \
        }                                                                      \
    } while (false)
