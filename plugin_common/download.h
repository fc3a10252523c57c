// Fetching one URL over HTTP into a local file, with the caller's choice of proxy handling:
// proxy null = the system's settings, "" = direct, any other text = that named proxy (with
// "localhost" bypassed). The body is streamed through a small buffer into the file.
#pragma once

// 1 when the connection was made and the URL opened (the body, maybe cut short, is in the
// file, also for an HTTP error page); 0 otherwise.
int downloadfile(const char *proxy, const char *agent, const char *url, const char *outputpath);
