#pragma once
// Where the app talks to: the maker's server and the speech-to-text service.
// Build-time defaults that the user's settings file may override (keys "server" and "stt").

#include <QString>
#include <QUrl>

struct Origins {
    QString server;  // "https://host[:port]", no path, no trailing slash
    QString stt;     // "wss://host[:port]"
    QString error;   // a sentence for the learner when a configured address is refused; "" when fine

    // Reads the settings file of organisation and application "Parlemontier".
    static Origins fromSettings();
    // Validates and normalises two origins; secure schemes anywhere, plain ones only for this machine.
    static Origins from(const QString& server, const QString& stt);

    // The origins in force for this run, set once by the entry. The key-value store is told
    // the server too: the token it keeps is the one that server issued.
    static const Origins& current();
    static void setCurrent(const Origins& origins);
};

// True for 127.0.0.0/8, ::1 and "localhost".
bool isLoopbackHost(const QString& host);
