#pragma once
// A Reporter that records every message in order and answers questions from a queue.

#include "site/Reporter.h"

#include <deque>
#include <string>
#include <vector>

namespace linkveil::testing {

class RecordingReporter : public Reporter
{
public:
    enum class Kind { Error, Information, Question };
    struct Message
    {
        Kind kind;
        std::string text;
        bool operator==(const Message& other) const { return kind == other.kind && text == other.text; }
    };

    void error(const std::string& text) override { messages.push_back({Kind::Error, text}); }
    void failure(const Failure& failure) override
    {
        failures.push_back(failure);
        Reporter::failure(failure);
    }
    void information(const std::string& text) override { messages.push_back({Kind::Information, text}); }
    bool question(const std::string& text) override
    {
        messages.push_back({Kind::Question, text});
        if (answers.empty())
            return false; // No is the default
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }

    std::vector<std::string> texts(Kind kind) const
    {
        std::vector<std::string> found;
        for (const Message& message : messages) {
            if (message.kind == kind)
                found.push_back(message.text);
        }
        return found;
    }
    std::vector<std::string> errors() const { return texts(Kind::Error); }

    // Every message as "error: ...", "information: ..." or "question: ..." lines, for
    // comparing a whole run at once with a readable failure.
    std::string transcript() const
    {
        std::string text;
        for (const Message& message : messages) {
            text += message.kind == Kind::Error     ? "error: "
                : message.kind == Kind::Information ? "information: "
                                                    : "question: ";
            text += message.text;
            text += '\n';
        }
        return text;
    }

    std::vector<Message> messages;
    std::vector<Failure> failures; // those reported with their parts, also in messages
    std::deque<bool> answers;
};

} // namespace linkveil::testing
