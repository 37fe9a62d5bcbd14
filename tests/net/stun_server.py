#!/usr/bin/env python3
"""A STUN server of the old kind (RFC 3489) for the router tests: it answers each binding request
with the address it came from, and honours CHANGE-REQUEST by answering from its other address or
port, as a router's STUN check of its own public address expects.
    stun_server.py ADDRESS ALTERNATE_ADDRESS PORT ALTERNATE_PORT"""
import select
import socket
import struct
import sys

BINDING_REQUEST = 0x0001
BINDING_RESPONSE = 0x0101
MAPPED_ADDRESS = 0x0001
SOURCE_ADDRESS = 0x0004
CHANGED_ADDRESS = 0x0005
CHANGE_REQUEST = 0x0003
CHANGE_IP = 0x04
CHANGE_PORT = 0x02


def address_attribute(kind, host, port):
    return struct.pack("!HHBBH4s", kind, 8, 0, 1, port, socket.inet_aton(host))


def change_flags(body):
    """The CHANGE-REQUEST flags of a request's attributes; 0 when none or malformed."""
    at = 0
    while at + 4 <= len(body):
        kind, length = struct.unpack_from("!HH", body, at)
        value = body[at + 4:at + 4 + length]
        if kind == CHANGE_REQUEST and len(value) == 4:
            return struct.unpack("!I", value)[0]
        at += 4 + length
    return 0


def main():
    host, alternate, port, alternate_port = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
    sockets = {}
    for h in (host, alternate):
        for p in (port, alternate_port):
            s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
            s.bind((h, p))
            sockets[(h, p)] = s
    print("stun ready", flush=True)
    while True:
        readable, _, _ = select.select(list(sockets.values()), [], [])
        for s in readable:
            data, sender = s.recvfrom(2048)
            if len(data) < 20:
                continue
            kind, length = struct.unpack_from("!HH", data)
            if kind != BINDING_REQUEST or 20 + length > len(data):
                continue
            here_host, here_port = s.getsockname()
            flags = change_flags(data[20:20 + length])
            out_host = (alternate if here_host == host else host) if flags & CHANGE_IP else here_host
            out_port = (alternate_port if here_port == port else port) if flags & CHANGE_PORT else here_port
            attributes = (address_attribute(MAPPED_ADDRESS, sender[0], sender[1]) +
                          address_attribute(SOURCE_ADDRESS, out_host, out_port) +
                          address_attribute(CHANGED_ADDRESS, alternate, alternate_port))
            answer = struct.pack("!HH", BINDING_RESPONSE, len(attributes)) + data[4:20] + attributes
            sockets[(out_host, out_port)].sendto(answer, sender)


if __name__ == "__main__":
    main()
