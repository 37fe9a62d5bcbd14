/*
 * Runs the menu's screens for finding, hosting and joining a network game, and the lobby that
 * follows. Most keys pass from Keyboard to Key, which changes only this object's state and answers
 * with a TogetherAction that Perform carries out on the session, the listener and the settings.
 * Idle services the listener and leaves a lobby whose session has ended. Refresh turns the state
 * into `shown` and `layout`, which Draw paints and Point reads for the mouse, so the two have to
 * be made together. RowAt, AddChoices and KeepSelection rely on one order of rows.
 */
#include "net/play_together.h"

#include <GL/freeglut.h>
#include <arpa/inet.h>

#include <algorithm>
#include <utility>
#include <iostream>

#include "app/game.h"
#include "app/settings.h"
#include "app/text_entry.h"
#include "net/host_lobby.h"
#include "net/invite_code.h"
#include "net/protocol.h"
#include "net/versus_rules.h"

namespace {


std::string GameLine(const FoundGame& found) {
  const GameAnnouncement& game = found.game;
  const std::string mode = AnnouncedMode(game);
  std::string line = game.hostName + "   " + game.arenaName + "   " + (mode.empty() ? "" : mode + "   ") +
                     std::to_string(game.players) + "/" +
                     std::to_string(game.maxPlayers) + " players   " + std::to_string(found.pingMs) + " ms";
  if (!found.joinable) line += "   (version " + std::to_string(game.protocolVersion) + ": cannot join)";
  return line;
}

// The games a flood of answers left out, in the player's words.
std::string UnlistedText(uint32_t unlisted) {
  return std::to_string(unlisted) + (unlisted == 1 ? " more game answered" : " more games answered") + ": only the " +
         std::to_string(kMaxListedGames) + " nearest are listed";
}

// "Gina (you)   12 ms   downloading the arena 40%": alike on every machine.
std::string PlayerLine(const LobbyPlayer& player) {
  std::string line = player.name;
  // A bot has no connection to measure or arena to download, so its line ends before both.
  if (player.bot) return line + "   bot";
  if (player.host || player.you) line += player.host && player.you ? " (host, you)" : player.host ? " (host)" : " (you)";
  // The host's own round trip is -1, which must not reach the text below.
  if (player.host) return line;
  line += "   " + std::to_string(player.pingMs) + " ms";
  if (player.download < 0) return line + "   ready";
  // The cast cuts off the fraction, so adding 0.5 rounds to the nearest: 0.125 gives 13%. A share
  // of 0.996 already reads 100% while the download still goes.
  return line + "   downloading the arena " + std::to_string(int(player.download * 100 + 0.5f)) + "%";
}

std::string JoinHelp(uint16_t port, const std::vector<std::string>& addresses) {
  std::string line = "How to join: port " + std::to_string(port) + ", addresses";
  if (addresses.empty()) return line + " (none found: this machine has no network)";
  for (const std::string& address : addresses) line += " " + address;
  return line;
}

}  // namespace

// Checks length, then form, then the dotted address. `*error` is written only on failure,
// `*address` and `*port` only on success, so a refused text leaves the last target as it was.
bool ParseMenuAddress(const std::string& text, uint16_t defaultPort, std::string* address, uint16_t* port,
                      std::string* error) {
  if (text.size() > kMaxAddressText) {
    *error = "An address has at most " + std::to_string(kMaxAddressText) + " characters";
    return false;
  }
  std::string host;
  // Stays 0 when the text names no port, and `defaultPort` is then taken.
  uint16_t typedPort = 0;
  if (!ParseJoinAddress(text, host, typedPort)) {
    *error = "Not ADDRESS[:PORT] with a port 1..65535: " + text;
    return false;
  }
  in_addr parsed;
  // inet_pton accepts only a dotted IPv4 address and looks nothing up, so a typed name is refused
  // here and never holds up the window.
  if (inet_pton(AF_INET, host.c_str(), &parsed) != 1) {
    *error = "Type a dotted address such as 192.168.1.20 (names only with --join)";
    return false;
  }
  *address = host;
  *port = typedPort != 0 ? typedPort : defaultPort;
  return true;
}

void PlayTogether::Open(Game& game) {
  name = game.settings.playerName;
  nameInUse = PlayerNameInUse(game.settings);
  selection = 0;
  reason.clear();
  ShowChoices();
}

// Call it once the session is open: whether the host's addresses are looked up depends on what
// DescribeLobby says of this side.
void PlayTogether::ShowLobby(Game& game) {
  view = TogetherView::Lobby;
  reason.clear();
  // The choices this lobby goes back to show the name it plays under (a session of the command
  // line opens no choices first).
  name = game.settings.playerName;
  nameInUse = PlayerNameInUse(game.settings);
  // Looked up once: the lobby is drawn every frame.
  hostAddresses = DescribeLobby(*network, game).host ? LocalIPv4Addresses() : std::vector<std::string>();
}

// The selection is kept, so a player back from the lobby finds the row they left. Clearing
// `toldUnlisted` lets the console line about a flood of games come once more on this visit.
void PlayTogether::ShowChoices() {
  view = TogetherView::Choices;
  listening = false;  // the next Idle opens the listener
  toldUnlisted = false;
}

// The row numbers shift with the games found. With two games, 0 is Host, 1 and 2 are the games, 3
// is Code, 4 is Address and 5 is Name.
PlayTogether::Row PlayTogether::RowAt(int row) const {
  const int games = int(listener.games.size());
  if (row == 0) return Row::Host;
  if (row <= games) return Row::Game;
  if (row == games + 1) return Row::Code;
  return row == games + 2 ? Row::Address : Row::Name;
}

TogetherAction PlayTogether::ChoicesKey(unsigned char key) {
  if (key == kEscape) {
    view = TogetherView::Closed;
    return TogetherAction::Back;
  }
  const Row row = RowAt(selection);
  if (row == Row::Name) {
    // The name row takes every printable key, q included.
    if (!TypeKey(name, key, kMaxPlayerNameLength)) return TogetherAction::None;
    // A name that is not valid yet stays in the row as typed but is not reported, so the settings
    // keep the last valid one.
    return ValidPlayerName(name) ? TogetherAction::NameChanged : TogetherAction::None;
  }
  if (key == 'q') return TogetherAction::Quit;
  if (key != kEnter) return TogetherAction::None;
  switch (row) {
    case Row::Host:
      return TogetherAction::Host;
    case Row::Game: {
      // Row 0 is Host, so row 1 is the list's first game.
      const FoundGame& found = listener.games[size_t(selection - 1)];
      if (!found.joinable) {
        // The row of a game that cannot be joined can still be chosen; Enter there gives the
        // reason instead of a connection attempt.
        reason = found.game.hostName + " plays protocol version " + std::to_string(found.game.protocolVersion) +
                 ", this game " + std::to_string(kProtocolVersion) + ": it cannot be joined";
        return TogetherAction::None;
      }
      // Left for Perform, which joins whatever these two hold, whether they came from the list, an
      // address or a code.
      joinAddress = found.address;
      joinPort = found.game.gamePort;
      return TogetherAction::Join;
    }
    case Row::Code:
      view = TogetherView::Code;
      typedCode.clear();
      reason.clear();
      return TogetherAction::None;
    case Row::Address:
      view = TogetherView::Address;
      typedAddress.clear();
      reason.clear();
      return TogetherAction::None;
    case Row::Name:
      return TogetherAction::None;
  }
  return TogetherAction::None;
}

TogetherAction PlayTogether::AddressKey(unsigned char key, uint16_t defaultPort) {
  if (key == kEscape) {
    // Set directly instead of through ShowChoices, so `listening` stays true and the listener is
    // not opened again.
    view = TogetherView::Choices;
    return TogetherAction::None;
  }
  if (key != kEnter) {
    // Tested before TypeKey, while the text still has its old length: the key that reaches the
    // limit brings no message, only the next printable one does. The message lasts until another
    // key, as Key clears it.
    if (PrintableKey(key) && typedAddress.size() >= kMaxAddressText) {
      reason = "An address has at most " + std::to_string(kMaxAddressText) + " characters";
    }
    TypeKey(typedAddress, key, kMaxAddressText);
    return TogetherAction::None;
  }
  // On failure the view and the typed text stay, so the player can correct the text beside the
  // reason.
  if (!ParseMenuAddress(typedAddress, defaultPort, &joinAddress, &joinPort, &reason)) return TogetherAction::None;
  return TogetherAction::Join;
}

TogetherAction PlayTogether::CodeKey(unsigned char key) {
  if (key == kEscape) {
    view = TogetherView::Choices;
    return TogetherAction::None;
  }
  if (key != kEnter) {
    TypeKey(typedCode, key, kMaxCodeText);
    return TogetherAction::None;
  }
  // Works as Enter does on an address: a code that does not parse leaves `reason` set and the text
  // in place.
  if (!ParseInviteCode(typedCode, &joinAddress, &joinPort, &reason)) return TogetherAction::None;
  return TogetherAction::Join;
}

// Decides only what a key means in the current view; nothing here touches the session. The caller
// hands the answer to Perform, without which a Host, Join or Quit has no effect.
TogetherAction PlayTogether::Key(unsigned char key, uint16_t defaultPort) {
  // A reason is the answer to the last try: the next key is another.
  if (view != TogetherView::Lobby) reason.clear();
  switch (view) {
    case TogetherView::Choices:
      return ChoicesKey(key);
    case TogetherView::Address:
      return AddressKey(key, defaultPort);
    case TogetherView::Code:
      return CodeKey(key);
    case TogetherView::Lobby:
      if (key == kEnter) return TogetherAction::StartMatch;
      if (key == kEscape) return TogetherAction::CloseLobby;
      return key == 'q' ? TogetherAction::Quit : TogetherAction::None;
    case TogetherView::Closed:
      return TogetherAction::None;
  }
  return TogetherAction::None;
}

void PlayTogether::Move(int key) {
  if (view != TogetherView::Choices) return;
  reason.clear();
  const int rows = RowCount();
  if (key == GLUT_KEY_DOWN) selection = (selection + 1) % rows;
  // Adding rows - 1 steps back without going below zero, where % would give a negative row: from
  // row 0 of 6, (0 + 5) % 6 is 5, the last.
  if (key == GLUT_KEY_UP) selection = (selection + rows - 1) % rows;
}

// Up and Down move `ruleRow` and return false, as the choice itself has not changed. Left and
// Right edit `*choice` in place, and the result tells whether there is something to pass on. The
// rows run in AddLobby's order: the rules, the bots, then their skill.
bool PlayTogether::LobbyKey(int key, LobbyChoice* choice) {
  const std::vector<RuleRow> rules = RuleRows(choice->rules);
  const int ruleRows = int(rules.size());
  // The skill row exists only while bots are asked for, as in AddLobby.
  const int rows = ruleRows + (choice->bots > 0 ? 2 : 1);
  // The list may have become shorter since the last key. With five rules and bots there are seven
  // rows; once the bots are gone, a `ruleRow` of 6 comes back to 5, the bots' row.
  ruleRow = std::clamp(ruleRow, 0, rows - 1);
  if (key == GLUT_KEY_DOWN) ruleRow = (ruleRow + 1) % rows;
  if (key == GLUT_KEY_UP) ruleRow = (ruleRow + rows - 1) % rows;
  if (key != GLUT_KEY_LEFT && key != GLUT_KEY_RIGHT) return false;
  const int step = key == GLUT_KEY_LEFT ? -1 : 1;
  if (ruleRow < ruleRows) return StepRule(rules[size_t(ruleRow)], step, &choice->rules);
  const LobbyChoice before = *choice;
  if (ruleRow == ruleRows) {
    // The value stops at its ends instead of wrapping, so Left at 0 bots changes nothing and the
    // function returns false.
    choice->bots = std::clamp(choice->bots + step, 0, kMaxBots);
  } else {
    choice->botSkill = BotSkill(std::clamp(int(choice->botSkill) + step, 0, kBotSkills - 1));
  }
  return choice->bots != before.bots || choice->botSkill != before.botSkill;
}

// True whenever the pointer is on a row, even one already selected, since Click relies on that to
// act. Views other than the choices have no rows to point at.
bool PlayTogether::Point(int x, int y) {
  if (view != TogetherView::Choices) return false;
  // The choices' rows are their lines of a row's style, in order.
  const int row = ScreenRowNumber(shown, ScreenRowAt(layout, x, y));
  if (row < 0 || row >= RowCount()) return false;
  selection = row;
  return true;
}

// Keeps the selection on the same entry when games come or go above it. `rowsFromEnd` must be
// counted before the list changes: Address is row 4 of 6 with two games, 2 from the end, and a
// third game makes it 7 - 2 = 5. Host is row 0 and needs nothing.
void PlayTogether::KeepSelection(Row was, int rowsFromEnd) {
  if (was == Row::Code || was == Row::Address || was == Row::Name) selection = RowCount() - rowsFromEnd;
  // A game's row past the games left: the last game's, or Host's when none is.
  if (was == Row::Game) selection = std::min(selection, int(listener.games.size()));
}

// Carries out what Key answered. The view may have changed already: Back arrives with the screen
// closed, while Host and Join arrive with the view they were chosen in, which stays if they fail.
void PlayTogether::Perform(Game& game, TogetherAction action) {
  std::string why;
  switch (action) {
    case TogetherAction::None:
      return;
    case TogetherAction::Back:
      listener.Close();
      return;
    case TogetherAction::Host:
    case TogetherAction::Join: {
      const bool started =
          action == TogetherAction::Host ? HostFromMenu(*network, game, &why)
                                         : JoinFromMenu(*network, game, joinAddress, joinPort, &why);
      // The listener stays open after a failure, so the list of games goes on beside the reason.
      if (!started) {
        reason = why;
        return;
      }
      listener.Close();
      ShowLobby(game);
      return;
    }
    case TogetherAction::NameChanged: {
      // Runs after each key that leaves a valid name, so there is no separate confirming step.
      // Without a settings file path the name lasts for this run only.
      game.settings.playerName = name;
      nameInUse = name;
      const std::string path = SettingsFilePath();
      if (!path.empty()) SaveSetting(path, "name", name);
      return;
    }
    case TogetherAction::StartMatch:
      StartFromLobby(*network, game);
      return;
    case TogetherAction::CloseLobby:
      // The session closes before the choices return; otherwise Idle would find the ended session
      // itself and show its last word as a reason.
      CloseFromLobby(*network, game);
      reason.clear();
      ShowChoices();
      return;
    case TogetherAction::Quit:
      // Comes before the exit, so that the others hear of the leaving while the process still
      // runs.
      if (view == TogetherView::Lobby) CloseFromLobby(*network, game);
      game.host.exitProcess(0);
      return;
  }
}

void PlayTogether::Keyboard(Game& game, unsigned char key) {
  // A copy, so a change that is refused leaves the settings alone. If the key is not a rule's key
  // or the change is not taken, it goes on to Key as an ordinary one.
  VersusRules rules = game.settings.versus;
  if (view == TogetherView::Lobby && ChangeRulesByKey(key, &rules) && ChangeRulesFromLobby(*network, game, rules)) {
    SaveRules(game.settings.versus);
    return;
  }
  Perform(game, Key(key, game.settings.port));
  if (Showing()) Refresh(game);
}

void PlayTogether::Special(Game& game, int key) {
  if (view == TogetherView::Lobby) {
    // The rules are the host's to change; a guest's lobby shows them as the host last told.
    const LobbyView lobby = DescribeLobby(*network, game);
    LobbyChoice choice{game.settings.versus, lobby.bots, lobby.botSkill};
    // LobbyKey runs only on the host. Up and Down end here too, after moving `ruleRow`; the next
    // Idle rebuilds the lines with the new row marked.
    if (!network->session.isHost || !LobbyKey(key, &choice)) return;
    if (ChangeRulesFromLobby(*network, game, choice.rules)) SaveRules(game.settings.versus);
    // Also called when only a rule changed, then with the bots and skill the lobby already had.
    ChangeBotsFromLobby(*network, game, choice.bots, choice.botSkill);
    return;
  }
  Move(key);
  Refresh(game);
}

void PlayTogether::Pointer(Game& game, int x, int y) {
  if (Point(x, y)) Refresh(game);
}

void PlayTogether::Click(Game& game, int x, int y) {
  // A click is Enter on the row under the pointer, so it takes the same path as the key, refusals
  // included.
  if (Point(x, y)) Keyboard(game, kEnter);
}

void PlayTogether::Refresh(const Game& game) {
  Refresh(DescribeLobby(*network, game), game.viewWidth, game.viewHeight);
}

void PlayTogether::Refresh(const LobbyView& lobby, int w, int h) {
  shown = Lines(lobby);
  // The last layout's first shown line goes back in, so a long list can keep its place from one
  // frame to the next.
  layout = LayOutScreen(w, h, shown, layout.firstShown);
}

// The lobby is checked first, so that a session's end leads to the choices and a reopened listener
// within the same call. Refresh comes last and shows the result of it all.
void PlayTogether::Idle(Game& game) {
  // The session ended under the lobby (refused, no answer, the host closed it, left): back to the
  // choices with the session's last word.
  if (view == TogetherView::Lobby && !DescribeLobby(*network, game).live) {
    reason = game.lobbyLine;
    ShowChoices();
  }
  if (view == TogetherView::Choices || view == TogetherView::Address) {
    if (!listening) {
      // Set whether or not Open succeeds, so opening is tried once for each visit to the choices
      // and not every frame.
      listening = true;
      listener.Open();
    }
    // Both are taken before Service, which may change the list; afterwards the old row number
    // could already mean another entry.
    const Row was = RowAt(selection);
    const int rowsFromEnd = RowCount() - selection;
    listener.Service(uint32_t(game.host.elapsedMs()));
    KeepSelection(was, rowsFromEnd);
    TellListChanges();
  }
  Refresh(game);
}

// One console line for each game as it comes into the list (again after it left it); while more
// games answer than the list holds, one line for them all, once.
void PlayTogether::TellListChanges() {
  if (listener.unlisted > 0 && !toldUnlisted) {
    toldUnlisted = true;
    std::cerr << "Network: " << UnlistedText(listener.unlisted) << std::endl;
  }
  std::vector<std::string> now;
  for (const FoundGame& found : listener.games) {
    const std::string where = found.address + ":" + std::to_string(found.game.gamePort);
    // Noted before the skip below, so a game seen during a flood is not announced as new once the
    // flood has passed.
    now.push_back(where);
    // The nearest of a flood come and go: the line above tells of them.
    if (listener.unlisted > 0 || std::find(listed.begin(), listed.end(), where) != listed.end()) continue;
    std::cerr << "Network: found " << found.game.hostName << "'s game of " << found.game.arenaName << " at "
              << where << std::endl;
  }
  listed = now;
}

ScreenLine PlayTogether::Entry(int row, const std::string& text, bool greyed) const {
  // The selection outranks greying: a game that cannot be joined looks like any other chosen row
  // while selected.
  const ScreenLineStyle style = row == selection ? ScreenLineStyle::Chosen
                                : greyed         ? ScreenLineStyle::Greyed
                                                 : ScreenLineStyle::Entry;
  return {text, style};
}

std::string PlayTogether::GamesNote() const {
  const int games = int(listener.games.size());
  if (games == 0) return "(looking for games on the network)";
  return std::to_string(games) + (games == 1 ? " game" : " games") + " found";
}

// Rows and notes are mixed here, but only Entry lines count as rows. Their order and numbers must
// match RowAt, or Enter would act on a different line from the one marked.
void PlayTogether::AddChoices(std::vector<ScreenLine>& lines) const {
  const int games = int(listener.games.size());
  lines.push_back({"Play together", ScreenLineStyle::Title});
  lines.push_back(Entry(0, "Host a game", false));
  for (int i = 0; i < games; ++i) {
    const FoundGame& found = listener.games[size_t(i)];
    lines.push_back(Entry(1 + i, GameLine(found), !found.joinable));
  }
  lines.push_back({GamesNote(), ScreenLineStyle::Note});
  if (listener.unlisted > 0) lines.push_back({UnlistedText(listener.unlisted), ScreenLineStyle::Note});
  lines.push_back(Entry(games + 1, "Join by code...", false));
  lines.push_back(Entry(games + 2, "Join by address...", false));
  const bool editing = selection == games + 3;
  // Until a name is typed, the row shows the one the game plays under; typing starts afresh.
  lines.push_back(Entry(games + 3, "Name: " + (name.empty() ? nameInUse : name) + (editing ? "_" : ""), false));
  if (!reason.empty()) lines.push_back({reason, ScreenLineStyle::Warning});
  lines.push_back({"Up / Down to choose, Enter to confirm, Escape to go back", ScreenLineStyle::Note});
}

void PlayTogether::AddLobby(const LobbyView& lobby, std::vector<ScreenLine>& lines) const {
  lines.push_back({lobby.arena.empty() ? "Lobby" : "Lobby - " + lobby.arena, ScreenLineStyle::Title});
  lines.push_back({"Players:", ScreenLineStyle::Note});
  for (const LobbyPlayer& player : lobby.players) lines.push_back({PlayerLine(player), ScreenLineStyle::Entry});
  if (lobby.rulesKnown) {
    lines.push_back({"Rules:", ScreenLineStyle::Note});
    // The host's rows go on with its bots; a guest sees the bots among the players.
    std::vector<std::pair<std::string, std::string>> rows;
    for (RuleRow row : RuleRows(lobby.rules)) rows.push_back({RuleName(row), RuleValue(row, lobby.rules)});
    // These rows must follow the rules in the order LobbyKey counts them, or the marked row and
    // the one Left and Right change would differ.
    if (lobby.host) rows.push_back({"Bots", std::to_string(lobby.bots)});
    if (lobby.host && lobby.bots > 0) rows.push_back({"Bot skill", SkillTraits(lobby.botSkill).name});
    // LobbyKey corrects `ruleRow` only at a key, and the rules may have changed since, so it is
    // bounded here without being changed.
    const int chosen = std::clamp(ruleRow, 0, int(rows.size()) - 1);
    for (size_t i = 0; i < rows.size(); ++i) {
      const std::string& value = rows[i].second;
      // The host's rows show their values as Left and Right change them; a guest's only show.
      if (lobby.host) {
        lines.push_back({rows[i].first, int(i) == chosen ? ScreenLineStyle::Chosen : ScreenLineStyle::Entry, -1, value});
      } else {
        lines.push_back({rows[i].first + ": " + value, ScreenLineStyle::Entry});
      }
    }
  }
  if (lobby.host) lines.push_back({JoinHelp(lobby.port, hostAddresses), ScreenLineStyle::Note});
  if (lobby.host) for (const ScreenLine& line : InternetLines(lobby.internet)) lines.push_back(line);
  if (!lobby.news.empty()) lines.push_back({lobby.news, ScreenLineStyle::Note});
  // A share of 0 counts as a download under way, so the line is there from the start.
  if (lobby.download >= 0) lines.push_back({"", ScreenLineStyle::Note, lobby.download});
  if (lobby.host) lines.push_back({"Up / Down: a rule, Left / Right: its value", ScreenLineStyle::Note});
  lines.push_back({lobby.host ? "Enter starts the match for all, Escape closes the game"
                              : "Waiting for the host to start; Escape leaves",
                   ScreenLineStyle::Note});
}

// Builds the current view's lines from scratch; `lobby` matters only in the lobby view, and a
// closed screen gives an empty list.
std::vector<ScreenLine> PlayTogether::Lines(const LobbyView& lobby) const {
  std::vector<ScreenLine> lines;
  switch (view) {
    case TogetherView::Closed:
      break;
    case TogetherView::Choices:
      AddChoices(lines);
      break;
    case TogetherView::Address:
      lines.push_back({"Join by address", ScreenLineStyle::Title});
      lines.push_back({"Type ADDRESS[:PORT], for example 192.168.1.20:29517", ScreenLineStyle::Note});
      lines.push_back({typedAddress + "_", ScreenLineStyle::Chosen});
      if (!reason.empty()) lines.push_back({reason, ScreenLineStyle::Warning});
      lines.push_back({"Enter to join, Escape to go back", ScreenLineStyle::Note});
      break;
    case TogetherView::Code:
      lines.push_back({"Join by code", ScreenLineStyle::Title});
      lines.push_back({"Type the invite code the host's lobby shows, for example K7QM-3XPA", ScreenLineStyle::Note});
      lines.push_back({typedCode + "_", ScreenLineStyle::Chosen});
      if (!reason.empty()) lines.push_back({reason, ScreenLineStyle::Warning});
      lines.push_back({"Enter to join, Escape to go back", ScreenLineStyle::Note});
      break;
    case TogetherView::Lobby:
      AddLobby(lobby, lines);
      break;
  }
  return lines;
}

// Paints what the last Refresh prepared, so a change of state shows only after another Refresh.
void PlayTogether::Draw(const Game& game) const { game.hud.DrawList(game.viewWidth, game.viewHeight, shown, layout); }
