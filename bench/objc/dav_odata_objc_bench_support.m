/* The binding side of dav_odata_objc_bench: one download from a fresh
 * VelquorWebDAV and one query from a fresh VelquorOData, each with its
 * defaults, in run-loop mode (as the class makes it) or switched back to
 * blocking waits (method 2000). Each returns 0, or the error code with its
 * text in error. */
#import "VelquorOData.h"
#import "VelquorWebDAV.h"

static int Done(int code, NSString* text, char* error, int errorSize) {
  if (code != 0) snprintf(error, (size_t)errorSize, "%s", text != nil ? [text UTF8String] : "no text");
  return code;
}

int ObjcWebDAVGet(const char* url, int runLoopMode, int expectedLength, char* error, int errorSize) {
  NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
  VelquorWebDAV* dav = [[VelquorWebDAV alloc] init];
  dav.raiseNSException = NO;
  if (!runLoopMode) Velquor_WebDAV_Do(dav->m_pObj, 2000, 0, NULL, NULL, NULL);
  [dav getResource:[NSString stringWithUTF8String:url]];
  int code = dav.lastErrorCode;
  if (code == 0 && (int)[dav.resourceDataB length] != expectedLength) code = -1;
  code = Done(code, dav.lastError, error, errorSize);
  [dav release];
  [pool drain];
  return code;
}

int ObjcODataQuery(const char* root, int runLoopMode, int expectedEntries, char* error, int errorSize) {
  NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
  VelquorOData* odata = [[VelquorOData alloc] init];
  odata.raiseNSException = NO;
  if (!runLoopMode) Velquor_OData_Do(odata->m_pObj, 2000, 0, NULL, NULL, NULL);
  odata.serviceRootURI = [NSString stringWithUTF8String:root];
  odata.resourcePath = @"Products";
  [odata queryService];
  int code = odata.lastErrorCode;
  if (code == 0 && odata.entryCount != expectedEntries) code = -1;
  code = Done(code, odata.lastError, error, errorSize);
  [odata release];
  [pool drain];
  return code;
}
