#include "gameplay/physics_entity.h"

void PhysicsEntity::DestroyBody() {
  if (body != nullptr) dBodyDestroy(body);
  if (geom != nullptr) dGeomDestroy(geom);
  body = nullptr;
  geom = nullptr;
}

PhysicsEntity* EntityOf(dBodyID body) {
  if (body == nullptr) return nullptr;
  return static_cast<PhysicsEntity*>(dBodyGetData(body));
}
