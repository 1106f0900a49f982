// The path and file helpers every part of the setup program uses, in one include.
#pragma once

#include "setup/fileutil/file_listing.h"
#include "setup/fileutil/file_system.h"
#include "setup/fileutil/file_version.h"
#include "setup/fileutil/path_text.h"
#include "setup/fileutil/pending_deletes.h"
#include "setup/fileutil/shell_helpers.h"
