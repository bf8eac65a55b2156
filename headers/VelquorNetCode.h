/* VelquorNetCode: the NetCode component for Objective-C hosts. Encodes and
 * decodes between decodedData / decodedFile and encodedData / encodedFile in
 * the format that format selects (VELQUOR_NETCODE_FORMAT_*), and computes the
 * digest and HMAC formats. decodedData and encodedData have NSData forms
 * (decodedDataB, encodedDataB). The stream methods (7, 8) have no selector. */
#ifndef VELQUOR_NETCODE_OBJC_H
#define VELQUOR_NETCODE_OBJC_H

#import "VelquorBinding.h"
#include "velquor/data/netcode.h"

#define VELQUOR_NETCODE_PROPERTIES(X)                                          \
  X(BYTES, RW, decodedData, DecodedData, VELQUOR_NETCODE_PROP_DECODEDDATA)     \
  X(STR, RW, decodedFile, DecodedFile, VELQUOR_NETCODE_PROP_DECODEDFILE)       \
  X(BYTES, RW, encodedData, EncodedData, VELQUOR_NETCODE_PROP_ENCODEDDATA)     \
  X(STR, RW, encodedFile, EncodedFile, VELQUOR_NETCODE_PROP_ENCODEDFILE)       \
  X(INT, RO, fileCnt, FileCnt, VELQUOR_NETCODE_PROP_FILECNT)                   \
  X(STR, RW, fileName, FileName, VELQUOR_NETCODE_PROP_FILENAME)                \
  X(INT, RW, format, Format, VELQUOR_NETCODE_PROP_FORMAT)                      \
  X(STR, RW, mode, Mode, VELQUOR_NETCODE_PROP_MODE)                            \
  X(BOOL, RW, overwrite, Overwrite, VELQUOR_NETCODE_PROP_OVERWRITE)            \
  X(INT, RW, progressStep, ProgressStep, VELQUOR_NETCODE_PROP_PROGRESSSTEP)

#define VELQUOR_NETCODE_METHODS(X)                                \
  X(STR, config, VELQUOR_NETCODE_METHOD_CONFIG, STR)              \
  X(VOID, decode, VELQUOR_NETCODE_METHOD_DECODE, NONE)            \
  X(VOID, encode, VELQUOR_NETCODE_METHOD_ENCODE, NONE)            \
  X(VOID, reset, VELQUOR_NETCODE_METHOD_RESET, NONE)              \
  X(VOID, resetData, VELQUOR_NETCODE_METHOD_RESETDATA, NONE)

#define VELQUOR_NETCODE_EVENTS(X)                              \
  X(Error, VELQUOR_NETCODE_EVENT_ERROR, ERROR, INT, STR)       \
  X(Progress, VELQUOR_NETCODE_EVENT_PROGRESS, EVENT, INT)

VELQUOR_BINDING_INTERFACE(VelquorNetCode, NetCode, netcode, VELQUOR_NETCODE_PROPERTIES, VELQUOR_NETCODE_METHODS,
                          VELQUOR_NETCODE_EVENTS)

#endif
