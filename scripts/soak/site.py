#!/usr/bin/env python3
# The loopback site of a long run of the desk (prepare.sh points the used folder at it): two
# feeds, a crawled site and two subscribed pages whose items change every SLOT seconds, titles
# holding the filled file's keywords, and a real list page and feed of ../shared/fixtures/real.
# Serves 127.0.0.31..35 on PORT; logs every request to $SOAK_DIR/site.log.
#   python3 scripts/soak/site.py
import http.server, socketserver, threading, time, sys, random, email.utils, os

PORT = 8931
SLOT = 150
REAL = os.environ.get('REAL_FIXTURES', os.path.join(os.path.dirname(os.path.abspath(__file__)), '../../../shared/fixtures/real/'))
LOG = open(os.path.join(os.environ.get('SOAK_DIR', '/tmp/desk-soak'), 'site.log'), 'a', buffering=1)


def kw(seed):
    r = random.Random(seed)
    return '关键词%d_%d' % (1 + r.randrange(20), 1 + r.randrange(10))


WORDS = ['市场', '政策', '发展', '经济', '改革', '城市', '企业', '科技', '教育', '交通', '环境', '文化']


def title(host, n, slot):
    r = random.Random('%s/%d/%d' % (host, n, slot))
    return ''.join(r.choice(WORDS) for _ in range(3)) + kw('%s/%d/%d' % (host, n, slot)) + ''.join(
        r.choice(WORDS) for _ in range(2)) + '第%d期' % slot


def slot_now():
    return int(time.time()) // SLOT


def feed(host, n):
    s = slot_now()
    out = ['<?xml version="1.0" encoding="UTF-8"?><rss version="2.0"><channel><title>%s feed %d</title>' % (host, n)]
    for k in range(12):
        sl = s - k
        out.append('<item><title>%s</title><link>http://%s:%d/a/%d/%d.html</link><description>%s。</description>'
                   '<pubDate>%s</pubDate></item>' % (title(host, n, sl), host, PORT, n, sl, title(host, n, sl) * 3,
                                                     email.utils.formatdate(sl * SLOT, usegmt=True)))
    out.append('</channel></rss>')
    return ''.join(out)


def article(host, n, sl):
    t = title(host, n, sl)
    when = time.strftime('%Y-%m-%d %H:%M', time.localtime(sl * SLOT))
    body = ''.join('<p>%s，%s。</p>' % (t, ''.join(random.Random(i).choice(WORDS) for _ in range(30))) for i in range(8))
    return ('<html><head><meta charset="utf-8"><title>%s</title></head><body><div class="nav"><a href="/">首页</a></div>'
            '<div class="article"><h1>%s</h1><p class="date">%s 来源：本站</p>%s</div></body></html>') % (t, t, when, body)


def listing(host, n, real=None):
    s = slot_now()
    links = ''.join('<li><a href="/a/%d/%d.html">%s</a></li>' % (n, s - k, title(host, n, s - k)) for k in range(15))
    if real:
        page = open(REAL + real, encoding='utf-8').read()
        i = page.find('<body')
        j = page.find('>', i) + 1
        return page[:j] + '<ul class="fresh">' + links + '</ul>' + page[j:]
    return '<html><head><meta charset="utf-8"><title>%s</title></head><body><ul>%s</ul>%s</body></html>' % (
        host, links, ' ' * 600)


class H(http.server.BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'

    def log_message(self, *a):
        pass

    def do_GET(self):
        host = self.server.server_address[0]
        p = self.path
        ctype = 'text/html; charset=utf-8'
        code = 200
        try:
            if p.startswith('/feed/'):
                body = feed(host, int(p[6:].split('.')[0]))
                ctype = 'application/rss+xml; charset=utf-8'
            elif p.startswith('/real/'):
                body = open(REAL + 'feeds/' + p[6:], encoding='utf-8', errors='replace').read()
                ctype = 'application/rss+xml; charset=utf-8'
            elif p.startswith('/a/'):
                _, _, n, sl = p.split('/')
                body = article(host, int(n), int(sl.split('.')[0]))
            elif p.startswith('/list/163'):
                body = listing(host, 9, 'list-utf8-163.html')
            elif p.startswith('/list/') or p == '/':
                body = listing(host, 7)
            else:
                code, body = 404, 'not here'
        except Exception as e:
            code, body = 500, str(e)
        data = body.encode('utf-8')
        self.send_response(code)
        self.send_header('Content-Type', ctype)
        self.send_header('Content-Length', str(len(data)))
        self.end_headers()
        self.wfile.write(data)
        LOG.write('%s %s %s %d %s\n' % (time.strftime('%H:%M:%S'), host, p, code, self.headers.get('User-Agent', '')))


class S(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


for last in range(31, 36):
    srv = S(('127.0.0.%d' % last, PORT), H)
    threading.Thread(target=srv.serve_forever, daemon=True).start()
print('serving', flush=True)
while True:
    time.sleep(3600)
