#pragma once

#include <vector>

// The web engine switches the client always wants, given the way the engine
// reads them: from QTWEBENGINE_CHROMIUM_FLAGS when that is set (the command
// line is then ignored), else from the application's arguments after
// "--webEngineArgs". A game hidden by the boss key or minimised goes on
// playing: its timers and heartbeats keep their pace (no background timer
// throttling, hence no intensive throttling either) and its renderer keeps its
// priority. The page still learns that it is hidden (document.visibilityState),
// so a game may stop drawing. In the variable the switches go first: the
// engine splits it as a shell would, and a player's unclosed quote swallows
// everything after it. A client started by another (the update hand-over)
// inherits the variable with them already in front, and adds them no more.
// Make it before QApplication, hand Count() and Values() to it; they must
// outlive it.
class WebEngineArguments
{
public:
    WebEngineArguments(int argc, char* argv[]);

    int& Count() { return m_count; }
    char** Values() { return m_values.data(); }

private:
    std::vector<char*> m_values;
    int m_count = 0;
};
