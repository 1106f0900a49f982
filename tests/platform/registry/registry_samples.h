// Values of every type, with the edge cases each type has, shared by the tests and the
// peer process that writes or checks them from the other side.
#pragma once

#include "platform/registry/registry.h"

#include <QString>

#include <vector>

struct RegistrySample {
    QString name;
    tarn::registry::Value value;
};

std::vector<RegistrySample> registrySamples();
