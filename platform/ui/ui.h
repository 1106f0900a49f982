// The user-interface services in one include.
#pragma once

#include "platform/ui/busy_pointer.h"
#include "platform/ui/canceller.h"
#include "platform/ui/message_box.h"
#include "platform/ui/wait.h"
