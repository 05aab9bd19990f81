#pragma once

#include "ItemsTestSupport.h"
#include "RecordingPrompt.h"
#include "ServerThread.h"

#include <memory>

namespace ItemsTest {

// What the collection and item tests against a server stand on: the
// working folder in a folder of the test's own, a sample server of the
// test's own, and a recording prompt in place for the whole test. A test
// class derives from it (after QObject) and calls serve() from
// initTestCase, once its data is written.
class ServedTest
{
protected:
    void serve(const QString &dataRoot = ServerThread::sampleDataRoot())
    {
        m_server = std::make_unique<ServerThread>(dataRoot);
        m_scoped = std::make_unique<ScopedPrompt>(m_prompt);
    }

    PrivateTempDir m_temp; // first: the working folder is pointed there before anything is made
    std::unique_ptr<ServerThread> m_server;
    RecordingPrompt m_prompt;
    std::unique_ptr<ScopedPrompt> m_scoped;
};

} // namespace ItemsTest
