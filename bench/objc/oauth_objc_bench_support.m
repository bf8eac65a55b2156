/* The binding side of oauth_objc_bench: one refresh from a fresh VelquorOAuth
 * with its defaults, in run-loop mode (as the class makes it) or switched
 * back to blocking waits (method 2000). */
#import "VelquorOAuth.h"

/* 0, or the error code with its text in error. */
int ObjcOAuthRefresh(const char* url, int runLoopMode, char* error, int errorSize) {
  NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
  VelquorOAuth* oauth = [[VelquorOAuth alloc] init];
  oauth.raiseNSException = NO;
  if (!runLoopMode) Velquor_OAuth_Do(oauth->m_pObj, 2000, 0, NULL, NULL, NULL);
  oauth.clientId = @"cid";
  oauth.serverTokenURL = [NSString stringWithUTF8String:url];
  oauth.refreshToken = @"r-1";
  NSString* header = [oauth getAuthorization];
  int code = header != nil && [header hasPrefix:@"Bearer "] ? 0 : oauth.lastErrorCode;
  if (code == 0 && header == nil) code = -1;
  if (code != 0) snprintf(error, (size_t)errorSize, "%s", [oauth.lastError UTF8String]);
  [oauth release];
  [pool drain];
  return code;
}
