// Test helper: the bytes of a small Windows program image (PE32 or PE32+) with one
// resource section that holds a version resource, as a resource compiler lays it out.
#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace tarn::setup::testing {

struct PeVersion {
    quint16 major = 0, minor = 0, release = 0, build = 0;
    quint16 language = 1033; // of the version resource; 0: language-neutral
};

// With withVersion false the resource section holds no version resource.
QByteArray BuildPeImage(PeVersion version, bool pe32Plus = false, bool withVersion = true);

} // namespace tarn::setup::testing
