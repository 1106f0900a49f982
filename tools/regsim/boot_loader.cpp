/*
 * Runs the simulated boot loader as a two-state machine, Menu and Programming, with counters that
 * toJson reports. From the menu, "E" clears the counters and the valid application and answers in
 * two pieces, the second carrying kEraseMs. An immediate "P", or any line starting with S, enters
 * Programming with the counters zeroed. In Programming, each non-blank line is parsed as an
 * S-record. An end record after at least one data record marks the application valid and asks for
 * a reboot; a parse failure or an image with no data returns to the menu with the application
 * invalid.
 */
#include "tools/regsim/boot_loader.h"

#include "tools/regsim/srecord.h"

namespace tarn::regsim {
namespace {

using namespace wire;

constexpr int kEraseMs = 300;

} // namespace

bool BootLoader::isImmediateKey(char c, bool lineEmpty) const
{
    // Only in the menu, and with nothing typed yet, does P act without CR; a P later in a line
    // stays part of that line.
    return state_ == State::Menu && lineEmpty && (c == 'P' || c == 'p');
}

void BootLoader::enter()
{
    state_ = State::Menu;
}

Reply BootLoader::banner() const
{
    return {Piece{QByteArray(kCrLf) + kBootBanner + kCrLf}};
}

BootLoader::Result BootLoader::answerKey(char c)
{
    state_ = State::Programming;
    records_ = 0;
    dataRecords_ = 0;
    dataBytes_ = 0;
    return {{Piece{QByteArray(1, c) + kCrLf + "Ready for S-records" + kCrLf}}};
}

BootLoader::Result BootLoader::answerLine(const QByteArray& line)
{
    const QByteArray text = line.trimmed();
    if (state_ == State::Programming) {
        if (text.isEmpty())
            return {};
        return takeRecord(text);
    }
    if (text == "E" || text == "e") {
        erased_ = true;
        applicationValid_ = false;
        records_ = 0;
        dataRecords_ = 0;
        dataBytes_ = 0;
        return {{Piece{line + kCrLf + "Erasing flash..." + kCrLf},
                 Piece{QByteArray("Flash erased") + kCrLf + ">" + kCrLf, kEraseMs}}};
    }
    // A record in the menu starts programming at once: a boot loader that was already
    // waiting takes the image without "E" or "P".
    if (text.startsWith('S') || text.startsWith('s')) {
        state_ = State::Programming;
        records_ = 0;
        dataRecords_ = 0;
        dataBytes_ = 0;
        return takeRecord(text);
    }
    // Any other line in the menu gets the banner again.
    return {banner()};
}

BootLoader::Result BootLoader::takeRecord(const QByteArray& line)
{
    QString error;
    const auto record = parseSRecord(line, &error);
    if (!record)
        return fail(error);
    ++records_;
    if (record->isData()) {
        ++dataRecords_;
        dataBytes_ += record->data.size();
        // Once data is written, the flash no longer counts as erased.
        erased_ = false;
    }
    if (!record->isTermination())
        return {};
    if (dataRecords_ == 0)
        return fail(QStringLiteral("no data before the end record"));
    state_ = State::Menu;
    applicationValid_ = true;
    ++imagesProgrammed_;
    Result done{{Piece{QByteArray("Programming complete") + kCrLf}}};
    done.rebootToApplication = true;
    return done;
}

BootLoader::Result BootLoader::fail(const QString& reason)
{
    lastError_ = reason;
    state_ = State::Menu;
    applicationValid_ = false;
    return {{Piece{"ERROR " + reason.toLatin1() + kCrLf}}};
}

QJsonObject BootLoader::toJson() const
{
    return {{"state", state_ == State::Menu ? "menu" : "programming"},
            {"applicationValid", applicationValid_},
            {"erased", erased_},
            {"records", records_},
            {"dataRecords", dataRecords_},
            {"dataBytes", dataBytes_},
            {"imagesProgrammed", imagesProgrammed_},
            {"lastError", lastError_}};
}

} // namespace tarn::regsim
