// The string table of the test host's own program, shared by its resource script and its code.
#pragma once

#define kHostMessage 5000
#define kHostMessageText "The host's own message"
// The number of a library message ("Disk is full", -18) given a text of the host's.
#define kHostDiskFull 65518
#define kHostDiskFullText "The host's disk is full"
