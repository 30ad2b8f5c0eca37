#pragma once

#include <QString>

// Which of the clients running at once on one data folder this one is. Each
// slot has a web profile of its own (cookies, local storage: one account each)
// and a cache folder of its own; the web engine shares neither between
// processes. A client takes the first slot that no running client holds, on
// first use, and holds it until it ends, however it ends. Slot 1 is the
// profile a single client always had, so a player keeps the login.
namespace ClientSlot {
// Set for the client that an update's hand-over starts: it waits for the slot
// 1 that the client it replaces is letting go of.
inline constexpr char kHandedOverVariable[] = "VELQUIN_HANDED_OVER";

// 1, 2, ...
int Number();
// The web profile's name and folder name below <data folder>/QtWebEngine:
// "web", then "web2", "web3" ...
QString ProfileName();
// The cache folder's name below the XDG cache home: "VELT", then "VELT-2" ...
QString CacheName();
// The game window's keys in the settings file's section kWindowSection, one
// pair per slot: its place ("slot1", "slot2" ...) and the game's zoom ("zoom1" ...).
inline constexpr char kWindowSection[] = "Window";
QString PlacementKey();
QString ZoomKey();
// `title` as this client's windows carry it: from slot 2 on with the number
// first, "(2) 关闭提示", where a taskbar that cuts long titles still shows it.
QString Titled(const QString& title);
// The windows' title: the product's, "(2) Solvane极速登录器" from slot 2 on.
QString WindowTitle();
// The client as a sentence names it: "Solvane极速登录器 (2)" from slot 2 on.
QString ClientName();
} // namespace ClientSlot
