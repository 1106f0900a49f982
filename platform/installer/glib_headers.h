// libmsi and libgcab are GObject libraries. Qt defines "signals" as a keyword macro,
// which GIO's headers use as a field name, so it is set aside around them.
#pragma once

#pragma push_macro("signals")
#undef signals
#include <libgcab.h>
#include <libmsi.h>
#pragma pop_macro("signals")
