// Drafts of new lock objects: "<object name>.new-<pid>-<serial>", set up completely before they
// are linked to the lock name. While its maker lives, a draft is write-locked by it (an
// open-file-description lock, which the kernel drops when the maker dies, however it dies); a
// draft nobody locks was left by a maker that died before it could remove it, and the next
// maker of the name removes it.
#pragma once

#include <string>

namespace ardentis {

// Creates a draft of objectName ("/" + name), locked; its descriptor and its name, or -1 with
// errno (ENOENT when another maker is removing it as abandoned: a new draft will do).
int CreateLockObjectDraft(const char* objectName, std::string* draftName);

// Removes the drafts of objectName whose makers died.
void RemoveAbandonedLockObjectDrafts(const char* objectName);

}  // namespace ardentis
