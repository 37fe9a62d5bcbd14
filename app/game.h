#pragma once
// The one object holding the running game: window, physics, arena, camera, HUD and the match.
#include <ode/ode.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/effects.h"
#include "app/host.h"
#include "app/menu_screen.h"
#include "app/mode.h"
#include "app/player_input.h"
#include "app/settings.h"
#include "gameplay/bot.h"
#include "gameplay/versus.h"
#include "level/arena_list.h"
#include "level/level.h"
#include "render/camera.h"
#include "render/hud.h"

class OptionsScreen;
class Player;
struct Robot;
struct Pickup;

enum class GameState : int32_t { Menu = 0, Playing = 1, End = 2 };
// The main menu's entries, top to bottom.
enum MenuEntry : int32_t {
  kMenuStart = 0,
  kMenuPlayTogether = 1,
  kMenuOptions = 2,
  kMenuPlayWithBots = 3,  // after the entries of old, whose keys stay as they were
  kMenuQuit = 4,
  kMenuEntries = 5
};

constexpr int kLevelFileNameSize = 100;  // levelFileName holds at most 99 characters

class Game {
 public:
  virtual ~Game();
  static Game& Instance();

  bool Init(const char* levelFile);
  // The menu's arenas: the level of Init first, then the data folder's and the player's own.
  void FindArenas();
  // Level::Load and what depends on the level outside a match (the pickup cap).
  void LoadLevel(const char* path);
  // Loads the arena chosen in the menu unless it is the one loaded; between matches only.
  void LoadChosenArena();
  // Chooses and loads the level file at `path` (a network host's arena), added to the menu's
  // arenas titled after `levelName` unless the menu lists that file already. False when the path
  // does not fit levelFileName.
  bool ChooseArenaFile(const std::string& path, const std::string& levelName);
  bool InitWindow();
  // Makes the physics world, hash space and contact group with gravity and CFM.
  void CreateWorld();
  void StartMatch();
  // The steps StartMatch and StartLockstepMatch share: the previous match cleared, the arena
  // chosen in the menu loaded, a new world and the match's counters at 0 ...
  void BeginMatch();
  // ... the players added in players order ...
  void AddPlayer(const float start[3], bool isLocal, const std::string& name);
  // ... then the robots and the arena's bodies.
  void PopulateMatch();
  // Where player `index` starts: the first at (30, 15, 0); the second at the arena's marked second
  // start, or without one 20 units to the right (+z) of the first when a player fits there and
  // reaches it in a straight line, else 20 to its left likewise, else 12 units above it.
  void StartPoint(int index, float out[3]) const;
  // Destroys the last match's player, robots, pickups, crates and physics world.
  void ClearMatch();
  void Display();
  // Draws the current state's picture into the back buffer, without swapping.
  void DrawFrame();
  // The end screen of a lockstep match: every player's time survived and robots destroyed.
  void DrawLockstepEnd();
  void Update();
  // The frame update proper, with the clock reading `now` (ms); `firstFrame` for a match's first.
  void AdvanceFrame(int32_t now, bool firstFrame);
  // The window's new size: the match's (the pointer look's centre) and the picture's alike.
  void Reshape(int width, int height);
  // The two halves of Reshape, apart while a recording plays: its recorded sizes steer the match,
  // the live window's is drawn in. Each refuses a size as Reshape does, with its line.
  bool ReshapeMatch(int width, int height);
  void ReshapeView(int width, int height);
  void Keyboard(unsigned char key);
  void KeyUp(unsigned char key);
  void SpecialKey(int key);
  void PassiveMotion(int x, int y);
  void mouseButton(int button, int buttonState);
  // Bit b set while mouse button b is held.
  uint8_t ButtonsDown() const;
  // The screen of a menu entry (Play with bots, Play together, Options); null for another entry or
  // where there is none.
  MenuScreen* EntryScreen(int32_t entry) const;
  // The screen shown over the menu; null while the menu itself shows.
  MenuScreen* ShownScreen() const;
  bool _CaptureImage(const char* fileName);
  void UpdateCamera();
  // The player a dead local player watches: the first in players order still in the match; null
  // while the local player plays on, or when nobody does.
  Player* WatchedPlayer() const;
  // "Shielded (2 s)", the whole seconds left rounded up, while the local player is shielded; else empty.
  std::string ShieldNotice() const;
  // Whether `other`'s name tag is drawn: in versus only when the arena leaves it in sight of the
  // eye, so that a tag gives no hiding player away; always in co-op.
  bool NameTagShown(const Player& other) const;
  void SpawnRobot();
  void SpawnPickup();
  // Creates the replacements of robots killed during the last space collision.
  void SpawnPendingRobots();
  // Stops every sound of the match (leaving it, replacing it, or the player's death).
  void SilenceMatch();
  // The match is left for the menu (the quit key, or a mode stopping it): it stays there frozen
  // and silent, and the mode hears that it ended.
  void LeaveMatch();
  // The mode the window's events go to from now on; null for live play.
  void SetMode(Mode* next);

  // Lockstep matches (two players over the network, or their recording played back): the match
  // advances only by RunTick, with every player's input, at tick clock times.
  // Starts a match of `playerCount` players named `names`, then one bot of each of `botSkills`
  // after them (a match of bots alone has no people), the local one at `localIndex`; the generator's state at the start is the caller's to
  // set, and so are the versus scores, of every player, bots included.
  void StartLockstepMatch(int playerCount, int localIndex, const std::string names[],
                          const std::vector<BotSkill>& botSkills = {});
  // StartLockstepMatch without telling the mode.
  void SetUpLockstepMatch(int playerCount, int localIndex, const std::string names[],
                          const std::vector<BotSkill>& botSkills);
  // The menu's Start with bots chosen (settings.bots), or Play with bots: the player against or
  // beside a bot of each of `skills` (1..kMaxBots) under settings.versus, a lockstep match whose
  // ticks the frame update runs on the frame clock.
  void StartBotMatch(const std::vector<BotSkill>& skills);
  // A frame of that match: the ticks due by the clock, with the local player's input.
  void RunBotMatchFrame();
  // Tests only (app/test_seams.h): after the seams' end tick every player's health is gone, so that
  // a test's match ends in seconds. Simulation::EndForTest runs it for the network and playback.
  void EndMatchForTest(uint32_t tick);
  // Tick `tick`: each player's input in players order, then the frame update at TickClockMs(tick);
  // asks for the tick's picture. The network and the sync test run it through Simulation.
  void RunTick(uint32_t tick, const PlayerInput inputs[]);
  // The local player's input for the next tick: the movement keys held, the camera's look and the
  // actions taken since the last call, which it clears.
  PlayerInput TakeLocalInput();

  // A field that a match changes has its row, with its roles, in app/game_fields.h.
  dWorldID world = nullptr;
  dSpaceID space = nullptr;
  dJointGroupID contactGroup = nullptr;
  int32_t windowId = -1;
  uint16_t windowWidth = 0;
  uint16_t windowHeight = 0;
  uint8_t keyDown[256] = {};  // 1 while the key is held (playing state only sets them)
  bool leftButtonDown = false;
  bool middleButtonDown = false;
  bool rightButtonDown = false;
  char levelFileName[kLevelFileNameSize] = {};
  Level level;
  Camera camera;
  Player* player = nullptr;       // the local player of the current match, one of `players`
  Hud hud;
  std::vector<Player*> players;   // owned; the host's player first
  std::vector<Robot*> robots;     // owned, spawn order, dead ones included
  std::vector<Pickup*> pickups;   // owned
  uint32_t maxPickups = 0;        // waypoints / 3
  float frameTime = 0;            // smoothed, capped step of this frame, seconds
  float lastFrameTime = 0;        // previous frame's step
  float gameClock = 0;            // play time of the match, seconds
  // Ticks a lockstep match has run, RunTick's included; 0 outside one. Its limits count these:
  // a float clock summing each tick's step ends a long match minutes off.
  uint32_t matchTicks = 0;
  GameState state = GameState::Menu;
  int32_t menuSelection = 0;      // a MenuEntry
  // The menus' pointer in pixels of the drawn view from its bottom left; negative until it moves
  // in the menu. Written by PassiveMotion in the menu, cleared when a match takes the pointer.
  int32_t menuPointerX = -1;
  int32_t menuPointerY = -1;
  int32_t robotsKilled = 0;
  int32_t pickupsCollected = 0;   // in the current match; written by Update, reset by StartMatch
  float timeSurvived = 0;         // gameClock at the player's death
  int32_t lastTickMs = 0;         // elapsed-time reading at the previous playing frame; 0 = none

  Host host = GlutHost();         // toolkit calls; replaced by tests
  int32_t pendingRobotSpawns = 0; // replacements queued while the space was being collided
  Settings settings;              // the player's; read by the pointer look and the snapshot
  uint16_t viewWidth = 0;         // pixels drawn in: the live window's width; written by ReshapeView
  uint16_t viewHeight = 0;        // (windowWidth and windowHeight are the match's, maybe recorded)
  Versus versus;                  // the match's versus play; off outside a versus lockstep match
  std::vector<Bot> bots;          // the match's bots, each one of `players`; their input is made by RunTick
  // The menu's arenas; one (the level of Init) unless FindArenas ran. Recording and playback keep
  // the one, so that a recording's level is the arena it was played on.
  std::vector<ArenaEntry> arenas;
  size_t arenaChoice = 0;         // index into arenas; Left and Right in the menu move it
  size_t loadedArena = 0;         // the entry the level was loaded from

  bool lockstep = false;          // the match is a lockstep one: the handlers gather the local input
  bool botMatch = false;          // a lockstep match against bots on this machine alone: Update runs its ticks
  int32_t botMatchStartMs = 0;    // the clock reading of its first tick (tick 0)
  int32_t localPlayer = 0;        // index into players of the local player
  uint8_t localActions = 0;       // ActionBit set gathered since the last TakeLocalInput
  std::string lobbyLine;          // the network session's state, drawn in the menu under the arena
  float lobbyProgress = -1;       // a download's share done, 0..1, drawn as a bar under the lobby line; negative: none
  std::string notice;             // drawn over a match while not empty ("waiting for the other player")
  // The screens of the menu's Play together entry; owned by main, the menu with nothing over it
  // where there are none (a recording's run, tests).
  MenuScreen* together = &NoMenuScreen();
  // The menu's Options screen; owned by main, null where it is not offered (a recording's run, tests).
  OptionsScreen* options = nullptr;
  // The menu's Play with bots screen; owned by main, null where it is not offered (a recording's
  // run, tests): a recording's bots come from its Bots records through Start.
  MenuScreen* withBots = nullptr;
  // The mode that runs: the window's events go to it, and the match's start and end are told it.
  // Owned by the shell; live play unless SetMode said otherwise.
  Mode* mode = &LivePlay();
  // What the match causes beyond its state goes through here: at once, or kept for a caller.
  Effects effects{*this};
};
