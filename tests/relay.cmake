# udp_relay LISTEN_PORT TARGET_PORT SEED [DROP_PERCENT [MIN_MS MAX_MS [DUPLICATE_PERCENT]]]: a lossy, late link between
# two game processes for the network tests (usage at the top of the source). Built as
# BUILD/tests/udp_relay.
add_executable(udp_relay tools/udp_relay.cpp)
