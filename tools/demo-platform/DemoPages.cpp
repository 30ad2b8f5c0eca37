/*
 * Builds, as std::string values, the HTML, CSS and script of every page a local demo game platform
 * serves, plus its SVG logo. Most pages go through Document, which wraps a title, a style block
 * and a body in one shared head. GamePage picks one of three bodies from GameOptions (a fixed
 * stage, a sprite scene or the playable game) and may append the heartbeat and music scripts. The
 * pages keep no state in C++: tokens and server numbers are made or read by page script from the
 * page's own query, and results go back as fetch requests to /sv/ addresses. GameAddress alone
 * puts outside input into a URL, and it checks that input with IsPlain first.
 */
#include "DemoPages.h"

#include <algorithm>
#include <cctype>

namespace DemoPages {
namespace {
// Shared head: UTF-8, Chinese fonts first, and no favicon request, so that the
// request log shows only what a page really asks for.
std::string Document(const std::string& title, const std::string& style, const std::string& body)
{
    // Title, style and body are spliced in verbatim, so each must already be valid where it lands.
    // The page style follows the shared rules inside the same style element, so a page's own rules
    // can override them, as the fixed-size pages do for html and body.
    return R"HTML(<!DOCTYPE html>
<html lang="zh-CN"><head><meta charset="utf-8"><title>)HTML" +
           title + R"HTML(</title><link rel="icon" href="data:,"><style>
*{box-sizing:border-box}
html,body{margin:0;padding:0}
body{font:14px/1.5 "Noto Sans CJK SC","Noto Sans SC","Microsoft YaHei",sans-serif;color:#24324a}
)HTML" + style +
           "</style></head><body>\n" + body + "\n</body></html>\n";
}

// Returns true only for a non-empty string of at most maxLength bytes whose every byte is an ASCII
// digit (digitsOnly) or letter or digit. For example ("12", 4, true) is true, ("12345", 4, true)
// fails on length and ("1a", 4, true) fails on the digit test.
bool IsPlain(const std::string& text, std::size_t maxLength, bool digitsOnly)
{
    // An empty string fails here, so GameAddress also falls back to its defaults when a query
    // value is missing. Length is counted in bytes, not characters.
    if (text.empty() || text.size() > maxLength)
        return false;
    // The lambda takes unsigned char because std::isdigit and std::isalnum are undefined for
    // negative values other than EOF, and bytes above 127 are negative as plain char on many
    // platforms.
    return std::all_of(text.begin(), text.end(), [digitsOnly](unsigned char c) {
        return digitsOnly ? std::isdigit(c) != 0 : std::isalnum(c) != 0;
    });
}

// Rules for the shared header bar, main column and footer. PayPage and OfficialSite put these
// rules before their own page rules, so the page rules can override them.
const char* const kSiteHeaderStyle = R"HTML(
header{display:flex;align-items:center;gap:24px;padding:14px 40px;background:#1b2a6b;color:#fff}
header img{display:block}
header nav a{color:#c8d4ff;text-decoration:none;margin-right:18px}
header nav a:hover{color:#fff}
main{max-width:880px;margin:0 auto;padding:28px 40px}
footer{padding:18px;text-align:center;color:#9aa5bd;font-size:12px}
)HTML";

// Markup that goes with kSiteHeaderStyle. Its three links are the same official-site, pay and
// login addresses that the other pages use.
const char* const kSiteHeader =
    R"HTML(<header><img src="/static/velt-logo.svg" width="120" height="40" alt="VELT">
<nav><a href="/html/solvane/">官网首页</a><a href="/link/pay?gid=sv">充值中心</a><a href="/guest/c/sv/login.php">登录</a></nav></header>)HTML";
} // namespace

std::string LoginPage(int autoLoginSeconds)
{
    // A negative value, the default -1, adds nothing, so the page waits for the player. Otherwise
    // startLogin runs that many seconds after the load event: 3 gives setTimeout(startLogin,
    // 3000), and 0 runs it as soon as the page has loaded.
    const std::string autoLogin =
        autoLoginSeconds < 0 ? std::string()
                             : "\n<script>addEventListener('load', function () { setTimeout(startLogin, " +
                                   std::to_string(autoLoginSeconds * 1000) + "); });</script>";
    // The body script scatters 45 dots of random opacity over the left 320 pixels. It cancels the
    // form's own submit so that startLogin alone navigates. startLogin refuses an empty trimmed
    // account or an empty password and disables the button. It then builds one token (8 hex digits
    // from Math.random followed by Date.now in hex) shared by both addresses, goes to the
    // game-code address and, 300 ms later, to the game address.
    return Document("VELT 游戏平台 - Solvane 登录", R"HTML(
html,body{width:619px;height:380px;overflow:hidden}
body{position:relative;user-select:none;background:radial-gradient(circle at 20% 30%,#3a5bd9 0,#1b2a6b 45%,#0b1233 100%)}
#sky i{position:absolute;width:3px;height:3px;border-radius:50%;background:#fff}
#brand{position:absolute;left:34px;top:34px}
#title{position:absolute;left:34px;top:122px;color:#fff}
#title h1{margin:0;font:700 46px/1 Georgia,"Times New Roman",serif;letter-spacing:3px;text-shadow:0 2px 14px rgba(255,190,90,.7)}
#title p{margin:12px 0 0;color:#c8d4ff;font-size:15px;letter-spacing:3px}
#notes{position:absolute;left:34px;bottom:28px;color:#8e9cd8;font-size:12px}
#card{position:absolute;left:335px;top:36px;width:254px;height:308px;margin:0;background:#fff;border-radius:10px;box-shadow:0 8px 30px rgba(0,0,0,.35)}
#card h2{position:absolute;left:22px;top:16px;margin:0;font-size:18px;color:#1b2a6b}
#card input{position:absolute;left:22px;width:210px;height:36px;padding:0 10px;border:1px solid #c9d2e6;border-radius:6px;font:inherit;outline:none}
#card input:focus{border-color:#3a5bd9;box-shadow:0 0 0 2px rgba(58,91,217,.2)}
#account{top:62px}
#password{top:110px}
#msg{position:absolute;left:22px;top:154px;width:210px;height:24px;color:#d33;font-size:12px;line-height:24px}
#login{position:absolute;left:22px;top:186px;width:210px;height:40px;border:0;border-radius:6px;cursor:pointer;color:#fff;font-weight:700;font-size:16px;line-height:40px;font-family:inherit;letter-spacing:8px;text-indent:8px;background:linear-gradient(90deg,#ff9f43,#ff6b4a)}
#login:hover{filter:brightness(1.08)}
#login:disabled{filter:grayscale(.5);cursor:default}
#hint{position:absolute;left:22px;top:238px;width:210px;font-size:12px;color:#6b7894;text-align:center}
#foot{position:absolute;left:0;bottom:12px;width:100%;font-size:12px;color:#9aa5bd;text-align:center}
)HTML",
                    R"HTML(<div id="sky"></div>
<img id="brand" src="/static/velt-logo.svg" width="120" height="40" alt="VELT">
<div id="title"><h1>Solvane</h1><p>星辰之境 · 极速登录</p></div>
<div id="notes">本机演示平台，账号仅供体验</div>
<form id="card" autocomplete="off">
<h2>账号登录</h2>
<input id="account" name="account" value="demo" placeholder="请输入账号" maxlength="32">
<input id="password" name="password" type="password" value="demo123" placeholder="请输入密码" maxlength="32">
<div id="msg"></div>
<button id="login" type="submit">登录</button>
<div id="hint">演示账号：demo　密码：demo123</div>
<div id="foot">VELT 游戏平台</div>
</form>
<script>
(function () {
  var sky = document.getElementById('sky');
  for (var i = 0; i < 45; i++) {
    var s = document.createElement('i');
    s.style.left = Math.round(Math.random() * 320) + 'px';
    s.style.top = Math.round(Math.random() * 380) + 'px';
    s.style.opacity = (0.2 + Math.random() * 0.7).toFixed(2);
    sky.appendChild(s);
  }
})();
document.getElementById('card').addEventListener('submit', function (e) {
  e.preventDefault();
  startLogin();
});
function startLogin() {
  var account = document.getElementById('account').value.trim();
  var password = document.getElementById('password').value;
  var msg = document.getElementById('msg');
  if (!account || !password) { msg.textContent = '请输入账号和密码'; return; }
  msg.style.color = '#3a5bd9';
  msg.textContent = '正在登录，请稍候……';
  document.getElementById('login').disabled = true;
  var token = Math.random().toString(16).slice(2, 10) + Date.now().toString(16);
  var code = '/guest/c/sv/play_gamecode.php?gid=sv&account=' + encodeURIComponent(account) + '&token=' + token;
  var game = '/sv/game.php?mode=clientwindow&server=1&token=' + token;
  location.href = code;
  // A client that cancels the game-code step keeps this page: send it on to the game itself.
  setTimeout(function () { location.href = game; }, 300);
}
</script>)HTML" + autoLogin);
}

namespace {
// A game's connection heartbeat: a timer chain, each beat told to the server
// with the page's own clock, so that gaps can be measured from the log.
std::string HeartbeatScript(int ms)
{
    // Zero or a negative value gives an empty string, so StagePage and GamePage can always append
    // the result.
    if (ms <= 0)
        return {};
    // Each beat sends its request and then schedules the next with setTimeout. A throttled or
    // paused timer therefore shows up as a larger jump between the t values of two successive
    // beats. The first beat runs at once with n=1, and cache: 'no-store' keeps the browser from
    // answering a beat from its cache.
    return "<script>\n(function () {\n  var count = 0;\n  function beat() {\n"
           "    fetch('/sv/beat?n=' + (++count) + '&t=' + Math.round(performance.now()) + '&v=' + "
           "document.visibilityState, {cache: 'no-store'});\n"
           "    setTimeout(beat, " +
           std::to_string(ms) + ");\n  }\n  beat();\n})();\n</script>";
}

// Steady background music, started by the player's first click or key, as
// browsers let pages make sound only then.
const char* const kMusicScript = R"HTML(<script>
(function () {
  var context = null;
  function start() {
    if (context)
      return;
    context = new AudioContext();
    var gain = context.createGain();
    gain.gain.value = 0.15;
    gain.connect(context.destination);
    [220, 277.18, 329.63].forEach(function (hz) {
      var tone = context.createOscillator();
      tone.frequency.value = hz;
      tone.connect(gain);
      tone.start();
    });
    window.__music = true;
  }
  addEventListener('mousedown', start, true);
  addEventListener('keydown', start, true);
})();
</script>)HTML";

// The colours the tests look for: page ground, stage, target.
const char* const kStagePage = R"HTML(<canvas id="stage"></canvas>
<script>
'use strict';
var stage = document.getElementById('stage'), ctx = stage.getContext('2d');
var W = 960, H = 600, TARGET = {x: 430, y: 250, w: 100, h: 100};
function resize() {
  var dpr = window.devicePixelRatio || 1;
  stage.width = Math.round(W * dpr); stage.height = Math.round(H * dpr);
  ctx.setTransform(dpr, 0, 0, dpr, 0, 0);
}
addEventListener('resize', resize);
resize();
stage.addEventListener('click', function (e) {
  var x = Math.round(e.offsetX), y = Math.round(e.offsetY);
  var hit = x >= TARGET.x && x < TARGET.x + TARGET.w && y >= TARGET.y && y < TARGET.y + TARGET.h;
  fetch('/sv/' + (hit ? 'hit' : 'miss') + '?x=' + x + '&y=' + y, {cache: 'no-store'});
});
var frames = 0, second = performance.now();
function frame(now) {
  ctx.fillStyle = '#1d3c8c'; ctx.fillRect(0, 0, W, H);
  // Something that moves in every frame, away from the target's row and column.
  for (var i = 0; i < 40; i++) {
    var x = (now / 4 + i * 97) % W, y = 470 + 40 * Math.sin(now / 300 + i);
    ctx.fillStyle = 'hsl(' + (i * 9) + ',70%,60%)';
    ctx.beginPath(); ctx.arc(x, y, 14, 0, Math.PI * 2); ctx.fill();
  }
  ctx.fillStyle = '#ff00ff'; ctx.fillRect(TARGET.x, TARGET.y, TARGET.w, TARGET.h);
  frames++;
  if (now - second >= 1000) {
    fetch('/sv/frames?n=' + frames, {cache: 'no-store'});
    frames = 0; second = now;
  }
  requestAnimationFrame(frame);
}
requestAnimationFrame(frame);
</script>)HTML";

// Wraps kStagePage in a page with a green ground and appends the heartbeat and music scripts as
// options asks; options.sprites is not read here. In the stage script a click at (480, 300) falls
// in the target (x 430..529, y 250..349) and asks for /sv/hit?x=480&y=300, while (10, 10) asks for
// /sv/miss. The frame counter is reset after each report, so n is the count for that second.
std::string StagePage(const GameOptions& options)
{
    // The canvas's CSS size is fixed at 960 x 600 and flex:none keeps it from shrinking, so
    // offsetX and offsetY stay in stage pixels whatever the window size. The script scales only
    // the backing store by devicePixelRatio.
    return Document("Solvane", R"HTML(
html,body{width:100vw;height:100vh;overflow:hidden;background:#103010}
body{display:flex;align-items:center;justify-content:center;user-select:none}
#stage{flex:none;display:block;width:960px;height:600px}
)HTML",
                    kStagePage + HeartbeatScript(options.heartbeatMs) + (options.music ? kMusicScript : ""));
}
} // namespace

// COUNT is spliced in as a number, so 0 or a negative value draws the sky alone. Positions,
// velocities (-120..120 px/s), spin and scale (0.6..1.4) come from a seeded Lehmer generator: the
// first draw is 7 * 16807 = 117649, about 0.0000548 after division, so sprite 0 starts near x =
// 0.05. Each frame caps dt at 0.05 s, reflects a sprite's velocity once it is past an edge, and
// draws its 32-pixel picture centred through a rotate-and-scale transform. The reported frames
// value is never reset, so it is a running total, and t lets the reader work out a rate.
std::string SpriteScenePage(int sprites)
{
    // The canvas keeps its 960 x 600 attribute size and is centred with translate(-50%,-50%).
    // Unlike the stage, it is not scaled by devicePixelRatio.
    return Document("Solvane", R"HTML(
html,body{margin:0;width:100vw;height:100vh;overflow:hidden;background:#000}
canvas{display:block;position:absolute;left:50%;top:50%;transform:translate(-50%,-50%)}
)HTML",
                    R"HTML(<canvas id="scene" width="960" height="600"></canvas>
<script>
'use strict';
var W = 960, H = 600, COUNT = )HTML" +
                        std::to_string(sprites) + R"HTML(;
var ctx = document.getElementById('scene').getContext('2d');
// Eight sprite pictures, drawn once, as a game's texture atlas would hold them.
function picture(hue) {
  var c = document.createElement('canvas');
  c.width = c.height = 32;
  var g = c.getContext('2d');
  var body = g.createRadialGradient(12, 11, 2, 16, 16, 15);
  body.addColorStop(0, 'hsl(' + hue + ',90%,85%)');
  body.addColorStop(1, 'hsl(' + hue + ',80%,40%)');
  g.fillStyle = body;
  g.beginPath(); g.arc(16, 16, 14, 0, Math.PI * 2); g.fill();
  g.fillStyle = '#fff'; g.fillRect(18, 10, 6, 6);
  return c;
}
var pictures = [];
for (var h = 0; h < 8; h++) pictures.push(picture(h * 45));
var sky = ctx.createLinearGradient(0, 0, 0, H);
sky.addColorStop(0, '#0b1233'); sky.addColorStop(1, '#2a3f96');
// A fixed seed: every program draws the same scene.
var seed = 7;
function random() { seed = (seed * 16807) % 2147483647; return seed / 2147483647; }
var sprites = [];
for (var i = 0; i < COUNT; i++)
  sprites.push({x: random() * W, y: random() * H, vx: (random() - 0.5) * 240, vy: (random() - 0.5) * 240,
                a: random() * 6.28, va: (random() - 0.5) * 4, s: 0.6 + random() * 0.8, p: pictures[i % 8]});
var frames = 0, told = 0, last = performance.now();
function frame(now) {
  var dt = Math.min(0.05, (now - last) / 1000);
  last = now;
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  ctx.fillStyle = sky; ctx.fillRect(0, 0, W, H);
  for (var i = 0; i < sprites.length; i++) {
    var s = sprites[i];
    s.x += s.vx * dt; s.y += s.vy * dt; s.a += s.va * dt;
    if (s.x < 0 || s.x > W) s.vx = -s.vx;
    if (s.y < 0 || s.y > H) s.vy = -s.vy;
    var c = Math.cos(s.a) * s.s, n = Math.sin(s.a) * s.s;
    ctx.setTransform(c, n, -n, c, s.x, s.y);
    ctx.drawImage(s.p, -16, -16);
  }
  frames++;
  if (now - told >= 1000) {
    told = now;
    fetch('/sv/fps?frames=' + frames + '&t=' + Math.round(now), {cache: 'no-store'});
  }
  requestAnimationFrame(frame);
}
requestAnimationFrame(frame);
</script>)HTML");
}

// The stage takes precedence over the sprite scene, which in turn takes precedence over the
// playable game. The sprite scene gets neither heartbeat nor music, whatever options holds.
std::string GamePage(const GameOptions& options)
{
    if (options.stage)
        return StagePage(options);
    if (options.sprites > 0)
        return SpriteScenePage(options.sprites);
    // On start the game reads this login's token from its query, reports the token kept in
    // localStorage and in the cookie, then overwrites both with the new token (cookie max-age
    // 31536000 s, 365 days). A second login in the same browser profile therefore reports the
    // first login's token, and a fresh profile reports two empty values. Held movement keys are
    // summed and normalised: right plus down gives (1, 1), length √2, about 198 px/s per axis.
    // Opposite keys cancel to 0, and "|| 1" avoids dividing by zero. A star counts as collected
    // when its centre is within 32 pixels (18 + 14) of the hero's; it then respawns and the score
    // rises by one. Blur clears held keys, so a key released while the window is unfocused does
    // not stick.
    return Document("Solvane", R"HTML(
html,body{width:100vw;height:100vh;overflow:hidden;background:#070b1f}
body{color:#fff;user-select:none}
canvas{display:block;position:fixed;left:0;top:0;width:100vw;height:100vh}
#hud{position:fixed;left:18px;top:12px;font-size:18px;text-shadow:0 1px 4px #000}
#hud b{color:#ffd36e;font-size:26px;margin-left:6px}
#server{display:block;font-size:13px;color:#aab6ee}
#links{position:fixed;right:18px;top:16px}
#links a{color:#fff;background:rgba(255,255,255,.12);border:1px solid rgba(255,255,255,.3);border-radius:14px;padding:3px 14px;margin-left:8px;text-decoration:none;font-size:13px}
#links a:hover{background:rgba(255,255,255,.28)}
#help{position:fixed;left:0;right:0;bottom:16px;text-align:center;color:#c8d4ff;text-shadow:0 1px 4px #000}
)HTML",
                    R"HTML(<canvas id="game"></canvas>
<div id="hud">得分<b id="score">0</b><span id="server"></span></div>
<div id="links"><a id="official" href="/html/solvane/"><span>官网</span></a><a id="pay" href="/link/pay?gid=sv" target="_blank">充值</a></div>
<div id="help">方向键或 W A S D 移动英雄，收集闪烁的星星</div>
<script>
'use strict';
var canvas = document.getElementById('game'), ctx = canvas.getContext('2d');
var scoreText = document.getElementById('score');
var SERVERS = {1: '晨曦之城', 2: '暮光港湾', 3: '星落平原'};
var server = new URLSearchParams(location.search).get('server') || '1';
// Each login is an account of its own: what this browser kept from the last
// one (local storage and a cookie) is told to the platform, then this login's
// token is kept in their place.
(function () {
  var token = new URLSearchParams(location.search).get('token') || '';
  var kept = localStorage.getItem('velt-demo-token') || '';
  var match = document.cookie.match(/(?:^|; )velt-demo-token=([^;]*)/);
  fetch('/sv/storage?local=' + encodeURIComponent(kept) + '&cookie=' + encodeURIComponent(match ? match[1] : '') +
        '&now=' + encodeURIComponent(token));
  localStorage.setItem('velt-demo-token', token);
  document.cookie = 'velt-demo-token=' + token + '; max-age=31536000; path=/';
})();
document.getElementById('server').textContent = '第 ' + server + ' 服 · ' + (SERVERS[server] || '新服');
// The size the page is laid out in when its script starts and at its load
// event, told to the platform: many games size themselves once, there.
function tellSize(at) {
  fetch('/sv/size?at=' + at + '&w=' + innerWidth + '&h=' + innerHeight, {cache: 'no-store'});
}
tellSize('start');
addEventListener('load', function () { tellSize('load'); });

// What reached the page, for tests: mouse buttons by number, keys by name.
window.__events = {mousedown: [0, 0, 0, 0, 0], contextmenu: [0, 0, 0, 0, 0], keydown: {}};
window.__frames = 0;
window.__score = 0;
addEventListener('mousedown', function (e) { if (e.button < 5) __events.mousedown[e.button]++; }, true);
addEventListener('contextmenu', function (e) { if (e.button < 5) __events.contextmenu[e.button]++; }, true);

var MOVES = {ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1],
             KeyA: [-1, 0], KeyD: [1, 0], KeyW: [0, -1], KeyS: [0, 1]};
var held = {};
addEventListener('keydown', function (e) {
  __events.keydown[e.key] = (__events.keydown[e.key] || 0) + 1;
  if (MOVES[e.code]) { held[e.code] = true; e.preventDefault(); }
});
addEventListener('keyup', function (e) { delete held[e.code]; });
addEventListener('blur', function () { held = {}; });

var W = 0, H = 0;
var hero = {x: 0, y: 0, r: 18, dir: 1};
function resize() {
  var dpr = window.devicePixelRatio || 1;
  W = innerWidth; H = innerHeight;
  canvas.width = Math.round(W * dpr); canvas.height = Math.round(H * dpr);
  ctx.setTransform(dpr, 0, 0, dpr, 0, 0);
  hero.x = Math.min(Math.max(hero.x || W / 2, hero.r), W - hero.r);
  hero.y = Math.min(Math.max(hero.y || H / 2, hero.r), H - hero.r);
}
addEventListener('resize', resize);
resize();

function spawn() {
  return {x: 40 + Math.random() * Math.max(1, W - 80), y: 90 + Math.random() * Math.max(1, H - 170), p: Math.random() * 6.3};
}
var stars = [], dust = [], bursts = [];
for (var i = 0; i < 6; i++) stars.push(spawn());
for (var j = 0; j < 110; j++) dust.push({x: Math.random(), y: Math.random(), z: 0.2 + Math.random() * 0.8});

function step(dt) {
  var dx = 0, dy = 0;
  for (var k in held) { dx += MOVES[k][0]; dy += MOVES[k][1]; }
  var len = Math.hypot(dx, dy) || 1;
  hero.x = Math.min(Math.max(hero.x + dx / len * 280 * dt, hero.r), W - hero.r);
  hero.y = Math.min(Math.max(hero.y + dy / len * 280 * dt, hero.r), H - hero.r);
  if (dx) hero.dir = dx > 0 ? 1 : -1;
  for (var i = 0; i < stars.length; i++) {
    var s = stars[i];
    s.p += dt * 4;
    if (Math.hypot(s.x - hero.x, s.y - hero.y) < hero.r + 14) {
      bursts.push({x: s.x, y: s.y, t: 0});
      stars[i] = spawn();
      scoreText.textContent = ++window.__score;
    }
  }
  bursts = bursts.filter(function (b) { b.t += dt; return b.t < 0.6; });
  dust.forEach(function (d) { d.x -= dt * 0.012 * d.z; if (d.x < 0) d.x += 1; });
}

function starPath(x, y, r, turn) {
  ctx.beginPath();
  for (var i = 0; i < 10; i++) {
    var a = turn + i * Math.PI / 5 - Math.PI / 2, rr = i % 2 ? r * 0.45 : r;
    ctx.lineTo(x + Math.cos(a) * rr, y + Math.sin(a) * rr);
  }
  ctx.closePath();
}

function draw(t) {
  var sky = ctx.createLinearGradient(0, 0, 0, H);
  sky.addColorStop(0, '#0b1233'); sky.addColorStop(1, '#2a3f96');
  ctx.fillStyle = sky; ctx.fillRect(0, 0, W, H);
  dust.forEach(function (d) {
    ctx.globalAlpha = 0.3 + 0.5 * d.z * (0.6 + 0.4 * Math.sin(t * 3 + d.y * 50));
    ctx.fillStyle = '#fff'; ctx.fillRect(d.x * W, d.y * H * 0.8, 1.5 * d.z + 0.5, 1.5 * d.z + 0.5);
  });
  ctx.globalAlpha = 1;
  ctx.fillStyle = '#16245c';
  ctx.beginPath(); ctx.moveTo(0, H);
  for (var x = 0; x <= W; x += 20) ctx.lineTo(x, H - 60 - 25 * Math.sin(x / 140 + t * 0.2));
  ctx.lineTo(W, H); ctx.fill();
  stars.forEach(function (s) {
    ctx.save(); ctx.shadowColor = '#ffd36e'; ctx.shadowBlur = 16; ctx.fillStyle = '#ffd36e';
    starPath(s.x, s.y, 12 + 2.5 * Math.sin(s.p), s.p * 0.2); ctx.fill(); ctx.restore();
  });
  bursts.forEach(function (b) {
    ctx.strokeStyle = 'rgba(255,211,110,' + (1 - b.t / 0.6) + ')'; ctx.lineWidth = 3;
    ctx.beginPath(); ctx.arc(b.x, b.y, 14 + b.t * 70, 0, Math.PI * 2); ctx.stroke();
  });
  var bob = Math.sin(t * 6) * 2;
  var body = ctx.createRadialGradient(hero.x - 6, hero.y - 8 + bob, 4, hero.x, hero.y + bob, hero.r);
  body.addColorStop(0, '#bff3ff'); body.addColorStop(1, '#3a7bd9');
  ctx.fillStyle = body; ctx.beginPath(); ctx.arc(hero.x, hero.y + bob, hero.r, 0, Math.PI * 2); ctx.fill();
  ctx.fillStyle = '#fff';
  ctx.beginPath(); ctx.arc(hero.x + hero.dir * 6, hero.y - 4 + bob, 5, 0, Math.PI * 2); ctx.fill();
  ctx.fillStyle = '#10183f';
  ctx.beginPath(); ctx.arc(hero.x + hero.dir * 8, hero.y - 4 + bob, 2.5, 0, Math.PI * 2); ctx.fill();
}

var last = performance.now();
function frame(now) {
  var dt = Math.min(0.05, (now - last) / 1000);
  last = now;
  step(dt); draw(now / 1000);
  window.__frames++;
  requestAnimationFrame(frame);
}
requestAnimationFrame(frame);
</script>)HTML" + HeartbeatScript(options.heartbeatMs) +
                        (options.music ? kMusicScript : ""));
}

// Three servers, each with an entry link through the game-code address and a fast link straight to
// the game with client=pc. The links carry no href in the markup: the script fills all six at load
// with one shared 8-hex-digit token. The page is fixed at 419 x 388 pixels with overflow hidden.
std::string ServerListPage()
{
    return Document("选择服务器", R"HTML(
html,body{width:419px;height:388px;overflow:hidden}
body{position:relative;user-select:none;color:#fff;background:linear-gradient(160deg,#1b2a6b,#0b1233)}
h1{margin:0;padding:16px 20px 8px;font-size:18px;letter-spacing:2px}
#closebtn{position:absolute;right:14px;top:12px;width:28px;height:28px;border-radius:14px;text-align:center;line-height:28px;font-size:18px;cursor:pointer;background:rgba(255,255,255,.15)}
#closebtn:hover{background:rgba(255,255,255,.3)}
ul{list-style:none;margin:0;padding:0 20px}
li{display:flex;align-items:center;gap:10px;margin:10px 0;padding:12px 14px;border-radius:8px;background:rgba(255,255,255,.08)}
li span{flex:1}
li small{color:#8fe3a8;margin-left:8px}
li a{border-radius:6px;padding:4px 12px;color:#fff;text-decoration:none;background:#ff7a59}
li a.fast{background:#3a5bd9}
li a:hover{filter:brightness(1.1)}
p{margin:12px 20px;color:#8e9cd8;font-size:12px}
)HTML",
                    R"HTML(<h1>选择服务器</h1><div id="closebtn" title="关闭">×</div>
<ul>
<li><span>第 1 服 · 晨曦之城<small>流畅</small></span><a id="code1" data-server="1">进入</a><a id="pc1" class="fast" data-server="1" data-pc="1">极速</a></li>
<li><span>第 2 服 · 暮光港湾<small>流畅</small></span><a id="code2" data-server="2">进入</a><a id="pc2" class="fast" data-server="2" data-pc="1">极速</a></li>
<li><span>第 3 服 · 星落平原<small>新服</small></span><a id="code3" data-server="3">进入</a><a id="pc3" class="fast" data-server="3" data-pc="1">极速</a></li>
</ul>
<p>“进入”经由游戏码进入，“极速”直接进入游戏。</p>
<script>
// Each link carries a fresh token, as a logged-in platform page would.
var token = Math.random().toString(16).slice(2, 10);
document.querySelectorAll('li a').forEach(function (a) {
  var server = a.dataset.server;
  a.href = a.dataset.pc
    ? '/sv/game.php?mode=clientwindow&server=' + server + '&client=pc&token=' + token
    : '/guest/c/sv/play_gamecode.php?gid=sv&server=' + server + '&token=' + token;
});
</script>)HTML");
}

// Six top-up buttons whose clicks only put a message in #msg. The page sends no request and
// carries no payment logic.
std::string PayPage()
{
    return Document("VELT 充值中心", std::string(kSiteHeaderStyle) + R"HTML(
body{background:#f3f5fb}
h1{font-size:22px;margin:0 0 6px}
.grid{display:grid;grid-template-columns:repeat(3,1fr);gap:14px;margin:20px 0}
.grid button{padding:18px 0;border:1px solid #c9d2e6;border-radius:8px;background:#fff;font:inherit;cursor:pointer}
.grid button:hover{border-color:#ff7a59;color:#ff6b4a}
.grid b{display:block;font-size:20px}
#msg{color:#d33;min-height:22px}
)HTML",
                    std::string(kSiteHeader) + R"HTML(
<main><h1>充值中心</h1><div>游戏：Solvane　账号：demo</div>
<div class="grid">
<button><b>60 星钻</b>6 元</button><button><b>300 星钻</b>30 元</button><button><b>680 星钻</b>68 元</button>
<button><b>1280 星钻</b>128 元</button><button><b>3280 星钻</b>328 元</button><button><b>6480 星钻</b>648 元</button>
</div><div id="msg"></div></main>
<footer>VELT 游戏平台 · 演示</footer>
<script>
document.querySelectorAll('.grid button').forEach(function (b) {
  b.onclick = function () { document.getElementById('msg').textContent = '演示平台不进行真实支付。'; };
});
</script>)HTML");
}

// A static page with no script. Its banner button and header both lead to the login page.
std::string OfficialSite()
{
    return Document("Solvane 官方网站", std::string(kSiteHeaderStyle) + R"HTML(
body{background:#f3f5fb}
#banner{padding:56px 40px;color:#fff;text-align:center;background:radial-gradient(circle at 30% 20%,#3a5bd9,#1b2a6b 55%,#0b1233)}
#banner h1{margin:0;font:700 52px/1.1 Georgia,"Times New Roman",serif;letter-spacing:4px}
#banner p{margin:12px 0 24px;color:#c8d4ff;letter-spacing:3px}
#banner a{display:inline-block;padding:10px 34px;border-radius:22px;color:#fff;text-decoration:none;background:linear-gradient(90deg,#ff9f43,#ff6b4a)}
h2{font-size:18px;border-left:4px solid #ff7a59;padding-left:10px}
ul{padding-left:20px}
li{margin:8px 0}
li time{color:#9aa5bd;margin-left:10px;font-size:12px}
)HTML",
                    std::string(kSiteHeader) + R"HTML(
<div id="banner"><h1>Solvane</h1><p>星辰之境 · 收集散落的星光</p><a href="/guest/c/sv/login.php">立即登录</a></div>
<main><h2>最新公告</h2><ul>
<li>新服“星落平原”今日开启<time>2024-05-01</time></li>
<li>星光收集活动：得分越高，奖励越多<time>2024-04-20</time></li>
<li>极速登录器更新说明<time>2024-04-02</time></li>
</ul></main>
<footer>VELT 游戏平台 · 演示</footer>)HTML");
}

// A single link back to the login page, served for any address without a page of its own.
std::string NotFoundPage()
{
    return Document("页面不存在", "body{padding:40px;text-align:center}",
                    R"HTML(<h1>页面不存在</h1><p><a href="/guest/c/sv/login.php">返回登录</a></p>)HTML");
}

// Raw SVG that does not go through Document. Its 120 x 40 size matches the img width and height in
// kSiteHeader and on the login page.
std::string Logo()
{
    return R"HTML(<svg xmlns="http://www.w3.org/2000/svg" width="120" height="40" viewBox="0 0 120 40">
<defs><linearGradient id="g" x1="0" y1="0" x2="1" y2="1"><stop offset="0" stop-color="#ffd36e"/><stop offset="1" stop-color="#ff6b4a"/></linearGradient></defs>
<path d="M20 3 L35 20 L20 37 L5 20 Z" fill="url(#g)"/><path d="M20 11 L28 20 L20 29 L12 20 Z" fill="#fff" opacity=".85"/>
<text x="42" y="28" font-family="Arial,Helvetica,sans-serif" font-weight="700" font-size="22" letter-spacing="2" fill="#fff">VELT</text>
</svg>
)HTML";
}

std::string TestIndexPage()
{
    // The first link's to value is percent-encoded so that its own ? and & stay inside to. It
    // decodes to /sv/game.php?mode=clientwindow&server=1&token=test, with delay=100, and &amp; is
    // the HTML form of &.
    return Document("测试页面", "body{padding:20px}", R"HTML(<h1>测试页面</h1><ul>
<li><a href="/test/navigate?to=/sv/game.php%3Fmode%3Dclientwindow%26server%3D1%26token%3Dtest&amp;delay=100">/test/navigate?to=…&amp;delay=毫秒</a>（how=open：用 window.open 打开）</li>
<li><a href="/test/iframe">/test/iframe</a>（src=地址：框架内放任意页面）</li>
<li><a href="/test/bad-game-urls">/test/bad-game-urls</a>（auto=1 自动尝试）</li>
<li><a href="/test/play-gamecode-only">/test/play-gamecode-only</a></li>
<li><a href="/test/slow?seconds=30">/test/slow?seconds=秒</a></li>
</ul>)HTML");
}

// to takes precedence over to64; with neither, nothing is scheduled. delay is parsed in base 10,
// and a non-number gives NaN, which "|| 0" turns into 0: delay=abc navigates at once, delay=250
// after 250 ms.
std::string NavigatePage()
{
    return Document("跳转", "body{padding:20px}", R"HTML(<p>即将前往：<code id="to"></code></p>
<script>
var query = new URLSearchParams(location.search);
// to64= carries the address in base64, for addresses that must not show in this page's own.
var to = query.get('to') || (query.get('to64') ? atob(query.get('to64')) : null);
document.getElementById('to').textContent = to || '';
// how=open asks for a new window instead, from the timer: no click of the player's.
var go = function () {
  if (query.get('how') === 'open') { window.open(to); document.title = 'opened'; }
  else location.href = to;
};
if (to) setTimeout(go, parseInt(query.get('delay') || '0', 10) || 0);
</script>)HTML");
}

// The frame has no src in the markup, so it stays empty until the script assigns the src query
// value, or /test/frame-child when src is absent.
std::string IframePage()
{
    return Document("框架页面", "body{padding:20px}",
                    R"HTML(<p>外层页面</p><iframe id="frame" width="300" height="120"></iframe>
<script>
// ?src= puts any page, of any host, into the frame.
document.getElementById('frame').src = new URLSearchParams(location.search).get('src') || '/test/frame-child';
</script>)HTML");
}

// A minimal page whose distinct background tells it apart from the outer page around it.
std::string FramePage()
{
    return Document("框架内页面", "body{background:#eef}", "<p>框架内页面</p>");
}

// Five links, each with clientwindow in it and a scheme other than http(s). With auto=1, hrefs are
// taken in document order, so about: is tried last only because its link comes last in the markup.
// Each try is wrapped in try/catch so that one refused address does not stop the chain, and tries
// run 150 ms apart starting 100 ms after load.
std::string BadGameUrlsPage()
{
    return Document("非网页地址", "body{padding:20px} a{display:block;margin:6px 0}",
                    R"HTML(<p>这些地址都含有 clientwindow，但都不是网页地址。</p>
<a id="js" href="javascript:void('clientwindow')">javascript:</a>
<a id="file" href="file:///tmp/clientwindow.html">file:</a>
<a id="data" href="data:text/html,clientwindow">data:</a>
<a id="ftp" href="ftp://127.0.0.1/clientwindow">ftp:</a>
<a id="about" href="about:blank#clientwindow">about:</a>
<script>
// With auto=1 the page tries every address in turn (about: last: it may leave the
// page) and sets its title to "done" just before the last one.
if (new URLSearchParams(location.search).get('auto') === '1') {
  var targets = Array.prototype.map.call(document.querySelectorAll('a'), function (a) { return a.href; });
  var next = function () {
    if (!targets.length) return;
    if (targets.length === 1) document.title = 'done';
    try { location.href = targets.shift(); } catch (e) {}
    setTimeout(next, 150);
  };
  setTimeout(next, 100);
}
</script>)HTML");
}

// After 100 ms the page goes to the test game-code address and schedules nothing else.
std::string GameCodeOnlyPage()
{
    return Document("只有游戏码", "body{padding:20px}", R"HTML(<p>本页只前往游戏码地址。</p>
<script>setTimeout(function () { location.href = '/test/play_gamecode.php?gid=sv'; }, 100);</script>)HTML");
}

// Its plain ASCII title lets a reader of the window title tell that the test game-code address was
// loaded.
std::string GameCodeReachedPage()
{
    return Document("game code reached", "body{padding:20px}", "<p>游戏码地址未被拦截。</p>");
}

// Does not use Document, since Document closes body and html. This head leaves both open, so a
// browser can show the paragraph while the rest is still pending, and SlowPageTail closes them.
std::string SlowPageHead()
{
    return R"HTML(<!DOCTYPE html>
<html lang="zh-CN"><head><meta charset="utf-8"><title>加载中</title><link rel="icon" href="data:,"></head>
<body><p>页面仍在加载……</p>
)HTML";
}

std::string SlowPageTail()
{
    return "<p>加载完成</p></body></html>\n";
}

// For example, ("12", "abc", true) gives
// /sv/game.php?mode=clientwindow&server=12&client=pc&token=abc. A 5-digit server or an empty one
// becomes 1, and a token with a hyphen or longer than 64 bytes becomes demo. Since only ASCII
// digits and letters pass, no value needs URL escaping.
std::string GameAddress(const std::string& server, const std::string& token, bool clientPc)
{
    return "/sv/game.php?mode=clientwindow&server=" + (IsPlain(server, 4, true) ? server : std::string("1")) +
           (clientPc ? "&client=pc" : "") +
           "&token=" + (IsPlain(token, 64, false) ? token : std::string("demo"));
}
} // namespace DemoPages
