#include "app/game.h"

#include <GL/freeglut.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <iterator>

#include "app/options_screen.h"
#include "app/test_seams.h"
#include "app/versus_screen.h"
#include "gameplay/pickup.h"
#include "gameplay/player.h"
#include "gameplay/robot.h"
#include "model/model.h"
#include "sound/audio.h"
#include "sound/sound_bank.h"

namespace {

const float kPlayerStart[3] = {30.0f, 15.0f, 0.0f};
const char* const kBotMatchPlayerName = "You";  // the player against bots, without a name of its own
// Where a player whose start the arena does not mark starts: the n-th such player takes the n-th of
// these places, from the first start, where a player fits and that it reaches in a straight line;
// past the clear ones, the last, higher by its own height for each one more. Beside the first
// player rather than ahead, out of its first throw.
const float kOtherStartOffsets[][3] = {
    {0, 0, 20},   // one arena cell to its right
    {0, 0, -20},  // one to its left
    {0, 12, 0},   // above it, clear of it; the hover spring brings it down
};

// True when a player's sphere fits at the first start moved by `offset`, reached from the first
// start without passing through the arena (a point inside a wall touches none of its faces).
bool OffsetIsClear(const Level& level, const float offset[3]) {
  if (level.triMeshData == nullptr) return true;
  dGeomID arena = dCreateTriMesh(nullptr, level.triMeshData, nullptr, nullptr, nullptr);
  const float* a = kPlayerStart;
  const float* d = offset;
  const dReal length = std::sqrt(dReal(d[0]) * d[0] + dReal(d[1]) * d[1] + dReal(d[2]) * d[2]);
  dGeomID ray = dCreateRay(nullptr, length + kPlayerRadius);
  dGeomRaySet(ray, a[0], a[1], a[2], d[0], d[1], d[2]);
  dGeomID sphere = dCreateSphere(nullptr, kPlayerRadius);
  dGeomSetPosition(sphere, a[0] + d[0], a[1] + d[1], a[2] + d[2]);
  dContactGeom contact;
  const bool clear = dCollide(ray, arena, 1, &contact, sizeof(contact)) == 0 &&
                     dCollide(sphere, arena, 1, &contact, sizeof(contact)) == 0;
  dGeomDestroy(sphere);
  dGeomDestroy(ray);
  dGeomDestroy(arena);
  return clear;
}

// The offset from the first start of the `nth` (from 0) player without a start marker.
void FallbackOffset(const Level& level, int nth, float out[3]) {
  const size_t last = std::size(kOtherStartOffsets) - 1;
  int clearSeen = 0;
  for (size_t tried = 0; tried < last; ++tried) {
    if (!OffsetIsClear(level, kOtherStartOffsets[tried]) || clearSeen++ < nth) continue;
    for (int axis = 0; axis < 3; ++axis) out[axis] = kOtherStartOffsets[tried][axis];
    return;
  }
  const int above = nth - clearSeen;  // players already placed on the last place
  for (int axis = 0; axis < 3; ++axis) out[axis] = kOtherStartOffsets[last][axis] * float(1 + above);
}

// The test of the long match's memory judge has each match take memory it never gives back.
void LeakForTest() {
  const int32_t kb = TestSeamsOfRun().leakPerMatchKb;
  if (kb <= 0) return;
  // Pages of its own, as a large texture's storage gets, written so that they are resident at
  // once rather than filling holes the last match left in the heap; never unmapped.
  const size_t bytes = size_t(kb) * 1024;
  void* pages = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (pages != MAP_FAILED) std::memset(pages, 1, bytes);
}

}  // namespace

namespace {

// The toolkit's callbacks, the one front door for the window's events: each fetches the game and
// forwards to the mode that runs; pointer positions of key and button events are not used.
void DisplayCallback() {
  Game& game = Game::Instance();
  game.mode->Display(game);
}
void IdleCallback() {
  Game& game = Game::Instance();
  if (game.host.idleFrame) game.host.idleFrame();
  game.mode->Idle(game);
}
void ReshapeCallback(int width, int height) {
  Game& game = Game::Instance();
  game.mode->Reshape(game, width, height);
}
void KeyboardCallback(unsigned char key, int, int) {
  Game& game = Game::Instance();
  game.mode->Keyboard(game, key);
}
void KeyboardUpCallback(unsigned char key, int, int) {
  Game& game = Game::Instance();
  game.mode->KeyUp(game, key);
}
void SpecialCallback(int key, int, int) {
  Game& game = Game::Instance();
  game.mode->Special(game, key);
}
void PassiveMotionCallback(int x, int y) {
  Game& game = Game::Instance();
  game.mode->Motion(game, x, y);
}
void MouseCallback(int button, int buttonState, int, int) {
  Game& game = Game::Instance();
  game.mode->Mouse(game, button, buttonState);
}
void CloseCallback() {
  Game& game = Game::Instance();
  game.mode->Close(game);
}

}  // namespace

Game::~Game() {
  if (windowId > 0) {
    glutDestroyWindow(windowId);
    dWorldDestroy(world);
  }
}

Game& Game::Instance() {
  static Game* game = new Game();  // never destroyed: the process ends with it alive
  return *game;
}

bool Game::Init(const char* levelFile) {
  bool windowOk = InitWindow();
  if (!windowOk) std::cerr << "Game: ERROR initializing window" << std::endl;
  if (!hud.Load()) host.exitProcess(1);
  ModelLibrary::Instance().LoadAll();
  CreateWorld();
  SoundBank::Instance().Load();
  state = GameState::Menu;
  menuSelection = 0;
  player = nullptr;

  // The name as the player gave it must fit the fixed buffer (a longer one is refused like an
  // unreadable level file, and stays refused when chosen again in the menu); the path it is found
  // at may be longer.
  arenas.assign(1, ArenaEntry{levelFile, "", ""});
  arenaChoice = 0;
  loadedArena = 0;
  if (std::strlen(levelFile) < sizeof(levelFileName)) {
    std::strcpy(levelFileName, levelFile);
    arenas[0].path = LevelPath(settings, levelFileName);
    LoadLevel(arenas[0].path.c_str());
  } else {
    levelFileName[0] = '\0';
    std::cerr << "Level file name too long (at most " << sizeof(levelFileName) - 1
              << " characters): " << std::string(levelFile, 40) << "..." << std::endl;
    std::cerr << "Error reading level file" << std::endl;
    maxPickups = 0;
  }
  return windowOk;
}

void Game::FindArenas() {
  const ArenaEntry first = arenas.empty() ? ArenaEntry{levelFileName, levelFileName, ""} : arenas[0];
  arenas = ListArenas(first.levelName, first.path, ".", PlayerArenaFolder());
  arenaChoice = 0;
  loadedArena = 0;
}

void Game::LoadLevel(const char* path) {
  level.Load(path);
  maxPickups = uint32_t(level.GetWayPoints().size() / 3);
}

void Game::LoadChosenArena() {
  if (arenaChoice == loadedArena || arenaChoice >= arenas.size()) return;
  const ArenaEntry& arena = arenas[arenaChoice];
  std::printf("Level: %s (%s)\n", arena.levelName.c_str(), arena.title.c_str());
  std::fflush(stdout);
  LoadLevel(arena.path.c_str());
  loadedArena = arenaChoice;
}

bool Game::ChooseArenaFile(const std::string& path, const std::string& levelName) {
  if (path.size() >= sizeof(levelFileName)) return false;
  std::snprintf(levelFileName, sizeof(levelFileName), "%s", path.c_str());
  // By the file, not its name: the menu may reach it by another path.
  struct stat wanted;
  const bool known = stat(path.c_str(), &wanted) == 0;
  arenaChoice = arenas.size();
  for (size_t i = 0; i < arenas.size() && arenaChoice == arenas.size(); ++i) {
    struct stat listed;
    const bool same = arenas[i].path == path || (known && stat(arenas[i].path.c_str(), &listed) == 0 &&
                                                 listed.st_dev == wanted.st_dev && listed.st_ino == wanted.st_ino);
    if (same) arenaChoice = i;
  }
  if (arenaChoice == arenas.size()) arenas.push_back(ArenaEntry{path, path, ArenaTitle(path, levelName)});
  LoadChosenArena();
  return true;
}

bool Game::InitWindow() {
  glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGB | GLUT_DEPTH);
  glutInitWindowSize(800, 600);
  windowId = glutCreateWindow("Vexbolt");
  // The system's pointer stays hidden: in a match the mouse looks around, the pointer warped to
  // the window's centre; the menus draw a pointer of their own.
  glutSetCursor(GLUT_CURSOR_NONE);

  glClearColor(0, 0, 1, 0);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_CULL_FACE);
  glEnable(GL_NORMALIZE);
  glShadeModel(GL_SMOOTH);

  glutDisplayFunc(DisplayCallback);
  glutIdleFunc(IdleCallback);
  glutReshapeFunc(ReshapeCallback);
  glutKeyboardFunc(KeyboardCallback);
  glutKeyboardUpFunc(KeyboardUpCallback);
  glutSpecialFunc(SpecialCallback);
  glutIgnoreKeyRepeat(1);
  glutPassiveMotionFunc(PassiveMotionCallback);
  glutMouseFunc(MouseCallback);
  glutCloseFunc(CloseCallback);
  return windowId > 0;
}

void Game::CreateWorld() {
  world = dWorldCreate();
  space = dHashSpaceCreate(nullptr);
  contactGroup = dJointGroupCreate(0);
  dWorldSetGravity(world, 0, -1.5, 0);
  dWorldSetCFM(world, 0.1);
}

void Game::ClearMatch() {
  for (Player* each : players) delete each;
  player = nullptr;
  for (Robot* robot : robots) {
    if (robot == nullptr) continue;
    robot->Destroy();
    delete robot;
  }
  for (Pickup* pickup : pickups) {
    if (pickup != nullptr) DestroyPickup(pickup);
  }
  std::vector<Player*>().swap(players);
  std::vector<Pickup*>().swap(pickups);
  std::vector<Robot*>().swap(robots);
  bots.clear();
  level.DestroyCrates();

  // The old group holds no joints between steps; nothing refers to it once the world is gone.
  if (contactGroup != nullptr) dJointGroupDestroy(contactGroup);
  if (space != nullptr) dSpaceDestroy(space);
  if (world != nullptr) dWorldDestroy(world);
  contactGroup = nullptr;
  space = nullptr;
  world = nullptr;
  level.triMeshGeom = nullptr;  // destroyed with its space
}

void Game::StartMatch() {
  // Bots play on this machine alone: a network run's Start stays the match alone.
  const bool network = settings.hostGame || !settings.joinAddress.empty();
  if (settings.bots > 0 && !network) {
    StartBotMatch(BotSkillsFor(settings.botSkills, std::min(settings.bots, kMaxBots)));
    return;
  }
  BeginMatch();
  versus.Begin(VersusRules(), 1);  // a match alone is never versus
  lockstep = false;
  botMatch = false;
  localPlayer = 0;
  AddPlayer(kPlayerStart, true, "");
  player = players[0];
  PopulateMatch();
}

void Game::StartLockstepMatch(int playerCount, int localIndex, const std::string names[],
                              const std::vector<BotSkill>& botSkills) {
  SetUpLockstepMatch(playerCount, localIndex, names, botSkills);
  mode->MatchStarted(*this);
}

void Game::SetUpLockstepMatch(int playerCount, int localIndex, const std::string names[],
                              const std::vector<BotSkill>& botSkills) {
  [[maybe_unused]] const int total = playerCount + int(botSkills.size());
  assert(playerCount >= 0 && total >= 1 && total <= kMaxPlayers && "player count");
  assert(localIndex >= 0 && localIndex < total && "local index");
  BeginMatch();
  lockstep = true;
  localPlayer = localIndex;
  localActions = 0;
  // In the order of a single-player match: the players, then the robots and the arena's bodies.
  for (int i = 0; i < playerCount; ++i) {
    float start[3];
    StartPoint(i, start);
    AddPlayer(start, i == localIndex, names[i]);
    // Several start close together, where the robots' first throws land; one alone plays as the
    // single-player match does.
    if (playerCount > 1) players.back()->shieldUntil = kShieldTicks;
  }
  for (size_t i = 0; i < botSkills.size(); ++i) {
    float start[3];
    StartPoint(playerCount + int(i), start);
    AddPlayer(start, playerCount + int(i) == localIndex, BotName(int(i)));
    Bot bot;
    bot.player = playerCount + int(i);
    bot.skill = botSkills[i];
    bots.push_back(bot);
  }
  player = players[size_t(localIndex)];
  PopulateMatch();
  // No frame has run yet: RunTick's first tick is the match's first frame, whatever its number.
  gameClock = 0;
  state = GameState::Playing;
  botMatch = false;
}

void Game::StartBotMatch(const std::vector<BotSkill>& skills) {
  versus.Begin(settings.versus, 1 + int(skills.size()));
  const std::string names[1] = {settings.playerName.empty() ? kBotMatchPlayerName : settings.playerName};
  // The menu has announced the start already, before anything drew from the generator.
  SetUpLockstepMatch(1, 0, names, skills);
  botMatch = true;
}

void Game::BeginMatch() {
  ClearMatch();
  // The old arena's collision data and crates are gone with the match: the level may change now.
  LoadChosenArena();
  CreateWorld();
  hud.ReadyForMatch();
  LeakForTest();
  // The menus left the pointer where the player pointed: from the centre the look turns by the
  // first motion only. Back in the menu, their pointer shows once it moves.
  effects.Window(EffectKind::WarpPointer, windowWidth / 2, windowHeight / 2);
  menuPointerX = menuPointerY = -1;

  lastTickMs = 0;
  matchTicks = 0;
  robotsKilled = 0;
  pickupsCollected = 0;
  pendingRobotSpawns = 0;
}

void Game::AddPlayer(const float start[3], bool isLocal, const std::string& name) {
  Player* added = new Player();
  added->kind = EntityKind::Player;
  added->Init(kPlayerStartHealth, kPlayerStartAmmo, start, isLocal);
  added->name = name;
  players.push_back(added);
}

void Game::PopulateMatch() {
  const bool robotsWanted = !versus.on || versus.rules.robots;
  size_t robotCount = robotsWanted ? level.GetWayPoints().size() / 3 : 0;
  for (size_t i = 0; i < robotCount; ++i) SpawnRobot();
  level.CreateBodies();
}

void Game::StartPoint(int index, float out[3]) const {
  const size_t marked = level.otherStarts.size();
  if (index > 0 && size_t(index) <= marked) {
    const WayPoint& mark = level.otherStarts[size_t(index) - 1];
    out[0] = mark.x;
    out[1] = mark.y;
    out[2] = mark.z;
    return;
  }
  float offset[3] = {0, 0, 0};
  if (index > 0) FallbackOffset(level, index - 1 - int(marked), offset);
  for (int axis = 0; axis < 3; ++axis) out[axis] = kPlayerStart[axis] + offset[axis];
}

void Game::DrawFrame() {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  switch (state) {
    case GameState::Menu:
      if (const MenuScreen* screen = ShownScreen()) {
        screen->Draw(*this);
      } else {
        hud.DrawMenu(viewWidth, viewHeight, menuSelection,
                     arenas.size() > 1 ? arenas[arenaChoice].title.c_str() : nullptr, lobbyLine.c_str(), lobbyProgress);
      }
      if (menuPointerX >= 0) hud.DrawPointer(viewWidth, viewHeight, menuPointerX, menuPointerY);
      return;
    case GameState::End:
      if (lockstep) {
        DrawLockstepEnd();
      } else {
        hud.DrawEnd(viewWidth, viewHeight, timeSurvived, robotsKilled);
      }
      return;
    case GameState::Playing:
      break;
  }
  glViewport(0, 0, viewWidth, viewHeight);
  camera.Apply();
  level.Draw();
  for (const Player* p : players) p->DrawBombs();
  for (const Robot* robot : robots) robot->Draw();
  for (const Pickup* pickup : pickups) pickup->Draw();
  for (size_t i = 0; i < players.size(); ++i) {
    // One gone from a versus match is no longer there to see.
    const bool left = versus.on && i < size_t(kMaxPlayers) && versus.scores[i].left;
    if (players[i] != player && !left) players[i]->Draw(NameTagShown(*players[i]));
  }
  hud.Draw(viewWidth, viewHeight);
  if (versus.on) {
    DrawVersusOverlay(*this);  // with the notices, where they keep clear of its scores
    return;
  }
  const std::string shield = ShieldNotice();
  if (!shield.empty()) hud.DrawBanner(viewWidth, viewHeight, float(viewHeight) * 0.65f, shield.c_str());
  if (const Player* watched = WatchedPlayer()) {
    hud.DrawBanner(viewWidth, viewHeight, float(viewHeight) * 0.75f, ("Watching " + watched->name).c_str());
  }
  if (!notice.empty()) hud.DrawBanner(viewWidth, viewHeight, float(viewHeight) / 2 + 40, notice.c_str());
}

void Game::DrawLockstepEnd() {
  if (versus.on) {
    DrawVersusEnd(*this);
  } else {
    DrawTogetherEnd(*this);
  }
}

void Game::Display() {
  DrawFrame();
  glutSwapBuffers();
}

void Game::SilenceMatch() { effects.StopAllSounds(); }

void Game::LeaveMatch() {
  state = GameState::Menu;
  // A frozen match stays silent in the menu: hover loops and fuses stop with it.
  SilenceMatch();
  effects.Say(EffectKind::MatchEnded);
}

void Game::SetMode(Mode* next) { mode = next != nullptr ? next : &LivePlay(); }
