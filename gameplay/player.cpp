#include "gameplay/player.h"

Player::~Player() {}
void Player::Init(int health, int ammoPerSlot, const float position[3], bool isLocal) {}
void Player::MoveForward(float yaw, float pitch) {}
void Player::MoveBackward(float yaw, float pitch) {}
void Player::StrafeLeft(float yaw, float pitch) {}
void Player::StrafeRight(float yaw, float pitch) {}
void Player::Update() {}
void Player::ThrowBomb(float yaw, float pitch) {}
void Player::SelectWeapon(int slot) {}
void Player::AddHealth(int amount) {}
void Player::DrawBombs() const {}
