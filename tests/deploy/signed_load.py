#!/usr/bin/env python3
"""Signed goals and votes as fans' phones send them, for the deployment's tests.

  signed_load.py URL SETTINGS --seconds S [--threads N] [--kind goals|votes|both] [--out FILE]
                 [--prefix NAME] [--count N]

Each thread keeps one TLS connection (certificates are not checked: the test's own),
sends one write after the other, each of a fan of its own (so every signature differs),
and writes a line per request to --out: kind, start and end (seconds since the epoch),
status (0 when the connection failed) and the fan's e-mail. --count stops after N
writes in all instead of after S seconds; --rate paces them (writes a second in all).
"""
import argparse, hashlib, http.client, json, ssl, threading, time, urllib.parse

def settings(path):
    out = {}
    for line in open(path):
        line = line.strip()
        if line and not line.startswith('#') and '=' in line:
            k, v = line.split('=', 1)
            out[k] = v
    return out

def main():
    p = argparse.ArgumentParser()
    p.add_argument('url')
    p.add_argument('settings')
    p.add_argument('--seconds', type=float, default=5)
    p.add_argument('--threads', type=int, default=8)
    p.add_argument('--kind', default='goals')
    p.add_argument('--out', default='/dev/stdout')
    p.add_argument('--prefix', default='fan')
    p.add_argument('--count', type=int, default=0)
    p.add_argument('--rate', type=float, default=0, help='writes a second in all (0: as fast as answered)')
    a = p.parse_args()
    s = settings(a.settings)
    u = urllib.parse.urlsplit(a.url)
    context = ssl._create_unverified_context() if u.scheme == 'https' else None
    lock = threading.Lock()
    lines = []
    sent = [0]
    start = time.time()
    stop_at = start + a.seconds

    def connect():
        if context:
            return http.client.HTTPSConnection(u.hostname, u.port, context=context, timeout=15)
        return http.client.HTTPConnection(u.hostname, u.port, timeout=15)

    def one(conn, kind, n):
        email = '%s-%d@example.com' % (a.prefix, n)
        name, session, ts = 'Fan %d' % n, '%s-s%d' % (a.prefix, n), str(int(time.time()))
        if kind == 'goals':
            target, points = 'season_cup', '1'
            fields = name + email + session + points + target
            sign = hashlib.sha512((fields + s['TERRACE_SECRET_PENALTY'] + ts).encode()).hexdigest()
            path = '/penalty/score?ts=%s&sign=%s' % (ts, sign)
            body = json.dumps({'user': {'userName': name, 'userEmail': email, 'sessionId': session,
                                        'score': {'score': points, 'targetName': target}}})
        else:
            target, choice = 'J09', '2'
            fields = name + email + session + choice + target
            sign = hashlib.sha512((fields + s['TERRACE_SECRET_VOTE'] + ts).encode()).hexdigest()
            path = '/motm/score?ts=%s&sign=%s' % (ts, sign)
            body = json.dumps({'user': {'userName': name, 'userEmail': email, 'sessionId': session,
                                        'score': {'input': choice, 'targetName': target, 'valid': True}}})
        t0 = time.time()
        try:
            conn.request('POST', path, body, {'Content-Type': 'application/json', 'X-Quillon-Ticket': 't-%d' % n})
            r = conn.getresponse()
            r.read()
            status = r.status
        except Exception:
            status = 0
        return {'kind': kind, 't0': t0, 't1': time.time(), 'status': status, 'email': email}

    def worker(index):
        conn = connect()
        while True:
            with lock:
                if (a.count and sent[0] >= a.count) or (not a.count and time.time() >= stop_at):
                    break
                n = sent[0]
                sent[0] += 1
                due = start + n / a.rate if a.rate else 0
            if due > time.time():
                time.sleep(due - time.time())
            kind = a.kind if a.kind != 'both' else ('goals' if n % 2 == 0 else 'votes')
            line = one(conn, kind, n)
            if line['status'] == 0:
                conn.close()
                conn = connect()
            with lock:
                lines.append(line)
        conn.close()

    threads = [threading.Thread(target=worker, args=(i,)) for i in range(a.threads)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    with open(a.out, 'w') as f:
        for line in sorted(lines, key=lambda l: l['t0']):
            f.write(json.dumps(line) + '\n')

if __name__ == '__main__':
    main()
