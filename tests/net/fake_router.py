#!/usr/bin/env python3
"""A router that answers the port-mapping protocols with junk, for the tests that a host takes
nothing from it but the line it shows.
    fake_router.py upnp LAN_ADDRESS      UPnP: discovery, a gateway description and commands whose
                                         fields are over-long or junk; mapping "succeeds"
    fake_router.py natpmp LAN_ADDRESS    NAT-PMP: each request answered by an over-long datagram,
                                         one of another version and a reply of junk fields"""
import http.server
import socket
import struct
import sys
import threading

SSDP_GROUP = "239.255.255.250"
LONG = "1" * 5000

DESCRIPTION = """<?xml version="1.0"?>
<root xmlns="urn:schemas-upnp-org:device-1-0"><URLBase>http://{host}:{port}</URLBase>
<device><deviceType>urn:schemas-upnp-org:device:InternetGatewayDevice:1</deviceType>
<friendlyName>{long}</friendlyName><deviceList><device>
<deviceType>urn:schemas-upnp-org:device:WANDevice:1</deviceType><serviceList><service>
<serviceType>urn:schemas-upnp-org:service:WANCommonInterfaceConfig:1</serviceType>
<controlURL>/ctl/CmnIfCfg</controlURL><eventSubURL>/evt/CmnIfCfg</eventSubURL><SCPDURL>/WANCfg.xml</SCPDURL>
</service></serviceList><deviceList><device>
<deviceType>urn:schemas-upnp-org:device:WANConnectionDevice:1</deviceType><serviceList><service>
<serviceType>urn:schemas-upnp-org:service:WANIPConnection:1</serviceType>
<controlURL>/ctl/IPConn</controlURL><eventSubURL>/evt/IPConn</eventSubURL><SCPDURL>/WANIPCn.xml</SCPDURL>
</service></serviceList></device></deviceList></device></deviceList></device></root>"""

# The value each command's answer carries: over-long, out of range, or markup.
ANSWERS = {
    "GetStatusInfo": "<NewConnectionStatus>Connected</NewConnectionStatus><NewLastConnectionError>" + LONG +
                     "</NewLastConnectionError>",
    "GetExternalIPAddress": "<NewExternalIPAddress>" + LONG + "</NewExternalIPAddress>",
    "AddPortMapping": "<Junk>&lt;&gt;&#0;" + LONG + "</Junk>",
    "DeletePortMapping": "",
}


class Soap(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def reply(self, body, kind="text/xml"):
        data = body.encode()
        self.send_response(200)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def do_GET(self):
        host, port = self.server.server_address
        self.reply(DESCRIPTION.format(host=host, port=port, long=LONG))

    def do_POST(self):
        self.rfile.read(int(self.headers.get("Content-Length", "0")))
        action = self.headers.get("SOAPAction", "").strip('"').split("#")[-1]
        print("soap", action, flush=True)
        inner = ANSWERS.get(action, "")
        self.reply('<?xml version="1.0"?><s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/">'
                   '<s:Body><u:{0}Response xmlns:u="urn:schemas-upnp-org:service:WANIPConnection:1">{1}'
                   '</u:{0}Response></s:Body></s:Envelope>'.format(action, inner))


def serve_upnp(lan):
    web = http.server.ThreadingHTTPServer((lan, 0), Soap)
    threading.Thread(target=web.serve_forever, daemon=True).start()
    ssdp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    ssdp.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    ssdp.bind(("", 1900))
    ssdp.setsockopt(socket.IPPROTO_IP, socket.IP_ADD_MEMBERSHIP,
                    socket.inet_aton(SSDP_GROUP) + socket.inet_aton(lan))
    print("router ready", flush=True)
    while True:
        data, sender = ssdp.recvfrom(4096)
        text = data.decode("latin-1")
        if not text.startswith("M-SEARCH"):
            continue
        st = next((line.split(":", 1)[1].strip() for line in text.split("\r\n") if line.upper().startswith("ST:")),
                  "upnp:rootdevice")
        print("search", st, flush=True)
        answer = ("HTTP/1.1 200 OK\r\nCACHE-CONTROL: max-age=120\r\nST: {0}\r\nUSN: uuid:{1}::{0}\r\n"
                  "LOCATION: http://{2}:{3}/rootDesc.xml\r\n\r\n").format(st, "9" * 300, lan, web.server_address[1])
        ssdp.sendto(answer.encode(), sender)


def serve_natpmp(lan):
    pmp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    pmp.bind((lan, 5351))
    print("router ready", flush=True)
    while True:
        data, sender = pmp.recvfrom(4096)
        if len(data) < 2:
            continue
        opcode = data[1]
        print("natpmp", opcode, flush=True)
        pmp.sendto(b"\xff" * 1100, sender)
        pmp.sendto(bytes([7, 128 + opcode]) + b"\0" * 14, sender)
        if opcode == 0:
            # A public address that is this machine's own loopback.
            pmp.sendto(struct.pack("!BBHI4s", 0, 128, 0, 1, socket.inet_aton("127.0.0.1")), sender)
        else:
            private = struct.unpack("!H", data[4:6])[0] if len(data) >= 6 else 0
            # Another private port than the one asked, no public port, no lease.
            pmp.sendto(struct.pack("!BBHIHHI", 0, 128 + opcode, 0, 1, (private + 1) & 0xffff, 0, 0), sender)


if __name__ == "__main__":
    {"upnp": serve_upnp, "natpmp": serve_natpmp}[sys.argv[1]](sys.argv[2])
