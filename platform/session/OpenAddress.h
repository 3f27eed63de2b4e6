#pragma once

class QUrl;

// Opens a web address with the desktop's browser. False when nothing could open it.
bool openAddress(const QUrl& url);
