#!/usr/bin/env python3
"""Writes the two built-in hosts texts as GBK bytes, CR LF between lines, no final line break.

Run from anywhere; writes xp-default.hosts and adblock-preset.hosts beside this script. The build turns
them into constants (embed-bytes.cmake), so rerun this after editing the data and commit its output.
"""
from pathlib import Path

HERE = Path(__file__).resolve().parent

XP_DEFAULT = [
    "# Copyright (c) 1993-1999 Microsoft Corp.",
    "#",
    "# This is a sample HOSTS file used by Microsoft TCP/IP for Windows.",
    "#",
    "# This file contains the mappings of IP addresses to host names. Each",
    "# entry should be kept on an individual line. The IP address should",
    "# be placed in the first column followed by the corresponding host name.",
    "# The IP address and the host name should be separated by at least one",
    "# space.",
    "#",
    "# Additionally, comments (such as these) may be inserted on individual",
    "# lines or following the machine name denoted by a '#' symbol.",
    "#",
    "# For example:",
    "#",
    "#      102.54.94.97     rhino.acme.com          # source server",
    "#       38.25.63.10     x.acme.com              # x client host",
    "",
    "127.0.0.1       localhost",
]

LOOPBACK = "127.0.0.1"
# One Google front-end address (Google's 173.194.0.0/16 block); every name of the last group goes there.
GOOGLE_FRONT_END = "173.194.127.144"

# The preset's own two loopback entries come right after the sample's comment lines.
PRESET_HEAD = ["localhost.localdomain", "localhost"]

# (header line, names). A name repeated here is repeated in the text on purpose: the preset keeps the
# duplicates of the list it was taken from. A name ending in a space keeps that space.
BLOCKED_GROUPS = [
    ("#PPStream", ["ads.ppstream.com", "adnet.ppstream.com", "statistic.ppstream.com"]),
    ("#Qvod", ["adserver.qvod.com", "adsunion.qvod.com", "stat.qvodplayer.com", "count.qvodplayer.com"]),
    ("#UUSee", ["adsfile.uusee.com", "adserver.uusee.com", "stat.uusee.com", "statistics.uusee.com",
             "click.uusee.com"]),
    ("#Vagaa", ["adserver.vagaa.com", "adcenter.vagaa.com", "stat.vagaa.com", "tongji.vagaa.com"]),
    ("#Windows Media Player", [
        "windowsmedia.com", "www.windowsmedia.com", "services.windowsmedia.com",
        "image.windowsmedia.com", "licenseserver.windowsmedia.com", "metaservices.microsoft.com",
        "redir.metaservices.microsoft.com", "toc.music.metaservices.microsoft.com",
        "info.music.metaservices.microsoft.com", "images.metaservices.microsoft.com",
        "dvd.metaservices.microsoft.com", "codecs.microsoft.com",
    ]),
    ("#暴风影音", [
        "ad.baofeng.com", "adsfile.baofeng.com", "adserver.baofeng.com", "stat.baofeng.com",
        "tongji.baofeng.com", "count.baofeng.com", "click.baofeng.com", "union.baofeng.com",
        "float.baofeng.com", "popwindow.baofeng.com", "tips.baofeng.com", "news.baofeng.com",
        "recommend.baofeng.com", "fodder.baofeng.com", "minipage.baofeng.com", "adsfile.baofeng.net", "rs.baofeng.net",
        "fodder.baofeng.net", "news.baofeng.net", "stat.baofeng.net",
    ]),
    ("#酷我", ["adstat.kuwo.cn", "mobilead.kuwo.cn", "log.kuwo.cn", "richmedia.kuwo.cn"]),
    ("#千千静听", ["ad.ttplayer.com", "adv.ttplayer.com", "stat.ttplayer.com", "union.ttplayer.com",
             "count.ttplayer.com"]),
    ("#电信", ["adcenter.vnet.cn", "adsfile.vnet.cn", "stat.vnet.cn", "search.114.vnet.cn"]),
    ("#网通", ["adsearch.cnc.cn", "adsfile.cnc.cn", "stat.cnc.cn", "search.114.cnc.cn", "adserver.hicnc.com"]),
    ("#优酷", [
        "atm.youku.com", "static.atm.youku.com", "valb.atm.youku.com", "valc.atm.youku.com",
        "valf.atm.youku.com", "vali.atm.youku.com", "valo.atm.youku.com", "valp.atm.youku.com",
        "vid.atm.youku.com", "walp.atm.youku.com", "stat.youku.com", "lstat.youku.com",
        "fodder.youku.com", "msg.youku.com", "ad.api.3g.youku.com",
    ]),
    ("#奇艺", ["afp.qiyi.com", "drmcmm.baidu.com"]),
    ("#新浪视频", ["sax.sina.com.cn"]),
    ("#pptv", [
        "adplayer.pptv.com", "adsfile.pptv.com", "adsys.synacast.com", "stat.pptv.com", "de.as.pptv.com",
        "stat.synacast.com", "adstat.pplive.com", "ads.pplive.com", "afp.pplive.com", "stat.pplive.com",
        "asimgs.pplive.cn", "adcenter.pplive.cn", "stat.pplive.cn", "union.pplive.cn", "click.pplive.cn",
    ]),
    ("#乐视", ["ark.letv.com"]),
    ("#搜狐高清", ["aty.sohu.com"]),
    ("#CNTV", [
        "adcenter.cntv.cn", "adsfile.cntv.cn", "adv.cntv.cn", "stat.cntv.cn", "tongji.cntv.cn",
        "click.cntv.cn",
        "adcenter.cntv.cn", "adsfile.cntv.cn", "adv.cntv.cn", "stat.cntv.cn", "tongji.cntv.cn",
        "click.cntv.cn",
    ]),
    ("#我乐网", [
        "acs.56.com", "acs.agent.56.com", "acs.agent.v-56.com", "bill.agent.56.com",
        "bill.agent.v-56.com", "stat.56.com", "stat2.corp.56.com", "union.56.com", "uvimage.56.com",
        "v16.56.com",
    ]),
    ("#6间房", ["pole.6rooms.com", "shrek.6.cn", "simba.6.cn", "union.6rooms.com"]),
    ("#土豆网", [
        "adcenter.tudou.com", "adplay.tudou.com", "adcontrol.tudou.com", "adextensioncontrol.tudou.com",
        "iwstat.tudou.com", "nstat.tudou.com", "stat.tudou.com", "stats.tudou.com",
        "at-img1.tdimg.com", "at-img2.tdimg.com", "at-img3.tdimg.com",
    ]),
    ("#酷6网", [
        "ku6.allyes.com", "ku6afp.allyes.com", "adfile.ku6.com", "adsfile.ku6.com", "advstat.ku6.com",
        "acs.ku6.com", "adcenter.ku6.com", "vo.stat.ku6.com", "union.ku6.com", "stat.ku6.com",
        "pq.stat.ku6.com", "stat0.888.ku6.com", "stat1.888.ku6.com", "stat2.888.ku6.com",
        "stat3.888.ku6.com", "st.vq.ku6.cn",
    ]),
    ("#激动网", ["adcenter.joy.cn", "adconfig.joy.cn", "stats.joy.cn"]),
    ("#天线视频", ["casting.openv.com", "m.openv.tv", "uniclick.openv.com"]),
    ("#迅雷看看屏蔽：", [
        "biz5.kankan.com", "float.kankan.com", "pv.kankan.com", "kkpgv.kankan.com",
        "mcfg.sandai.net", "mpv.sandai.net", "pubstat.sandai.net", "float.sandai.net",
        "advstat.xunlei.com", "adv.xunlei.com", "stat.xunlei.com", "kkpgv.xunlei.com",
        "kkpgv2.xunlei.com", "kkpgv3.xunlei.com", "recommend.xunlei.com ", "cpm.cn.miaozhen.com",
        "biz5.sandai.net", "biz4.sandai.net", "hub5btmain.sandai.net", "pop.xunlei.com",
        "pv.xunlei.com", "union.xunlei.com", "mcfg.sandai.net", "pubstat.sandai.net",
        "ads.kankan.com", "adcenter.kankan.com", "stat.kankan.com", "float.kankan.com",
        "adnet.xunlei.com", "tips.kankan.com", "pv.kankan.com",
    ]),
    ("#Maxthon", ["adserver.maxthon.com", "stat.maxthon.com", "adnav.maxthon.com"]),
    ("#百度：", [
        "cpro.baidu.com", "pos.baidu.com", "eclick.baidu.com", "hm.baidu.com", "hmma.baidu.com",
        "cbjs.baidu.com", "cbjslog.baidu.com", "drmcmm.baidu.com", "union.baidu.com",
        "unionimage.baidu.com", "nsclick.baidu.com", "spcode.baidu.com", "click.hm.baidu.com",
        "mobads.baidu.com", "wangmeng.baidu.com", "cpro.baidustatic.com", "ubmcmm.baidustatic.com",
        "baidutv.baidu.com", "ecom.baidu.com", "mobads-logs.baidu.com",
    ]),
    ("#Google", [
        "pagead.googlesyndication.com", "pagead2.googlesyndication.com",
        "tpc.googlesyndication.com", "afs.googlesyndication.com", "googleads.g.doubleclick.net",
        "feedads.g.doubleclick.net", "pubads.g.doubleclick.net", "securepubads.g.doubleclick.net",
        "stats.g.doubleclick.net", "cm.g.doubleclick.net", "ad.doubleclick.net",
        "ad-g.doubleclick.net", "partner.googleadservices.com", "www.googleadservices.com",
        "adservice.google.com", "www.googletagservices.com", "www.google-analytics.com",
        "ssl.google-analytics.com",
    ]),
    ("#阿里", [
        "a.alimama.cn", "p.alimama.com", "afpeng.alimama.com", "afp.alimama.com",
        "afpcreative.alimama.com",
        "cms.alimama.com", "log.mmstat.com", "ac.mmstat.com", "gm.mmstat.com", "ac.atpanel.com",
        "log.atpanel.com", "p.tanx.com", "cdn.tanx.com", "ecpm.tanx.com",
    ]),
    ("#雅虎", [
        "cn.adserver.yahoo.com", "ads.cn.yahoo.com", "ad.yieldmanager.com", "us.bc.yahoo.com",
        "row.bc.yahoo.com", "geo.yahoo.com", "ard.yahoo.com", "cn.ard.yahoo.com",
        "analytics.yahoo.com",
    ]),
    ("#搜狗", [
        "adstat.sogou.com", "adserver.sogou.com", "cpc.sogou.com", "stat.sogou.com", "p.inte.sogou.com",
        "inte.sogou.com", "lu.sogou.com", "lianmeng.sogou.com", "union.sogou.com", "pb.sogou.com",
        "pv.sogou.com", "ping.pinyin.sogou.com", "ht.www.sogou.com", "lu.sogoucdn.com",
    ]),
]

# Google services, reached through the front end above instead of the blocked or slow default route.
GOOGLE_GROUP = ("#google", [
    # search and accounts
    "google.com", "www.google.com", "www.google.com.hk", "www.google.cn", "www.google.com.tw",
    "encrypted.google.com", "ipv6.google.com", "id.google.com", "accounts.google.com",
    "suggestqueries.google.com", "clients1.google.com", "clients2.google.com",
    "clients3.google.com", "webcache.googleusercontent.com", "images.google.com", "news.google.com",
    "books.google.com", "scholar.google.com", "scholar.google.com.hk", "translate.google.com",
    "translate.google.com.hk", "translate.googleapis.com", "translate.googleusercontent.com",
    "blogsearch.google.com", "www.l.google.com", "clients.l.google.com",
    "clients-china.l.google.com", "scholar.l.google.com", "books.l.google.com",
    # mail, talk and calendar
    "mail.google.com", "gmail.com", "www.gmail.com", "googlemail.com",
    "chatenabled.mail.google.com", "filetransferenabled.mail.google.com",
    "mail-attachment.googleusercontent.com", "mail.l.google.com", "gmail-imap.l.google.com",
    "gmail-pop.l.google.com", "gmail-smtp-msa.l.google.com", "googlemail-imap.l.google.com",
    "googlemail-smtp.l.google.com", "talk.google.com", "talkgadget.google.com", "talk.l.google.com",
    "talkx.l.google.com", "calendar.google.com", "calendar.l.google.com",
    # documents, sites, groups, reader
    "docs.google.com", "drive.google.com", "spreadsheets.google.com", "spreadsheets0.google.com",
    "spreadsheets1.google.com", "spreadsheets2.google.com", "spreadsheets.l.google.com",
    "docs0.google.com", "docs1.google.com", "docs.l.google.com", "docs.googleusercontent.com",
    "doc-04-docs.googleusercontent.com", "doc-08-docs.googleusercontent.com",
    "doc-0c-docs.googleusercontent.com", "doc-0g-docs.googleusercontent.com",
    "doc-0k-docs.googleusercontent.com", "doc-0o-docs.googleusercontent.com",
    "doc-0s-docs.googleusercontent.com", "sites.google.com", "sites.googlegroups.com",
    "groups.google.com", "googlegroups.com", "www.googlegroups.com", "reader.google.com",
    "reader.l.google.com",
    # gadgets
    "0-open-opensocial.googleusercontent.com", "1-open-opensocial.googleusercontent.com",
    "2-open-opensocial.googleusercontent.com", "3-open-opensocial.googleusercontent.com",
    "4-open-opensocial.googleusercontent.com", "5-open-opensocial.googleusercontent.com",
    "6-open-opensocial.googleusercontent.com", "7-open-opensocial.googleusercontent.com",
    "8-open-opensocial.googleusercontent.com", "9-open-opensocial.googleusercontent.com",
    "0-focus-opensocial.googleusercontent.com", "1-focus-opensocial.googleusercontent.com",
    "a-oz-opensocial.googleusercontent.com", "www-opensocial.googleusercontent.com",
    "www-gm-opensocial.googleusercontent.com", "www-fc-opensocial.googleusercontent.com",
    "www-oz-opensocial.googleusercontent.com", "www-kix-opensocial.googleusercontent.com",
    "www-wave-opensocial.googleusercontent.com", "www-focus-opensocial.googleusercontent.com",
    "www-calendar-opensocial.googleusercontent.com", "www-onepick-opensocial.googleusercontent.com",
    "www-opensocial-sandbox.googleusercontent.com",
    "www-trixcopysheet-opensocial.googleusercontent.com", "wave-opensocial.googleusercontent.com",
    "images-focus-opensocial.googleusercontent.com",
    "images0-focus-opensocial.googleusercontent.com",
    "images1-focus-opensocial.googleusercontent.com",
    "images2-focus-opensocial.googleusercontent.com",
    "images-docs-opensocial.googleusercontent.com", "images-oz-opensocial.googleusercontent.com",
    "images-lso-opensocial.googleusercontent.com", "gmodules.com",
    # photos, maps, social
    "plus.google.com", "picasaweb.google.com", "picasaweb.l.google.com", "photos-ugc.l.google.com",
    "lh1.googleusercontent.com", "lh2.googleusercontent.com", "lh3.googleusercontent.com",
    "lh4.googleusercontent.com", "lh5.googleusercontent.com", "lh6.googleusercontent.com",
    "blogger.googleusercontent.com", "oauth.googleusercontent.com", "themes.googleusercontent.com",
    "books.googleusercontent.com", "feedback.googleusercontent.com", "maps.google.com",
    "maps.google.com.hk", "maps.gstatic.com", "maps.googleapis.com", "earth.google.com",
    # static content and APIs
    "www.gstatic.com", "ssl.gstatic.com", "csi.gstatic.com", "encrypted-tbn0.gstatic.com",
    "encrypted-tbn1.gstatic.com", "encrypted-tbn2.gstatic.com", "encrypted-tbn3.gstatic.com",
    "apis.google.com", "www.googleapis.com", "ajax.googleapis.com", "fonts.googleapis.com",
    "chart.apis.google.com", "chart.googleapis.com", "storage.googleapis.com",
    "commondatastorage.googleapis.com", "googleapis.l.google.com", "googleadapis.l.google.com",
    "www.google-analytics.com", "ssl.google-analytics.com",
    # video
    "www.youtube.com", "youtube.com", "m.youtube.com", "gdata.youtube.com", "upload.youtube.com",
    "s.ytimg.com", "v1.lscache1.c.youtube.com", "v2.lscache2.c.youtube.com",
    "v3.lscache3.c.youtube.com", "v4.lscache4.c.youtube.com", "v5.lscache5.c.youtube.com",
    "v6.lscache6.c.youtube.com", "v7.lscache7.c.youtube.com", "v8.lscache8.c.youtube.com",
    # blogs and feeds
    "www.blogger.com", "blogger.com", "blogger.l.google.com", "blogspot.com",
    "googleblog.blogspot.com", "googlesystem.blogspot.com", "chrome.blogspot.com",
    "googlechinablog.com", "www.googlechinablog.com", "googlewebmaster-cn.blogspot.com",
    "android-developers.blogspot.com", "googlewebmastercentral.blogspot.com",
    "gmailblog.blogspot.com", "googlemobile.blogspot.com", "insidesearch.blogspot.com",
    "googleresearch.blogspot.com", "googleappengine.blogspot.com", "googledocs.blogspot.com",
    "google-latlong.blogspot.com", "googleonlinesecurity.blogspot.com",
    "googlepublicpolicy.blogspot.com", "youtube-global.blogspot.com", "googlecode.blogspot.com",
    "feeds.feedburner.com", "feedburner.google.com", "feedproxy.google.com",
    # code, apps and downloads
    "code.google.com", "googlecode.com", "code.l.google.com", "googlecode.l.googleusercontent.com",
    "chromium.googlecode.com", "googletest.googlecode.com", "googlemock.googlecode.com",
    "protobuf.googlecode.com", "google-web-toolkit.googlecode.com",
    "closure-library.googlecode.com", "google-breakpad.googlecode.com",
    "google-styleguide.googlecode.com", "google-diff-match-patch.googlecode.com",
    "google-toolbox-for-mac.googlecode.com", "google-api-java-client.googlecode.com",
    "google-code-prettify.googlecode.com", "google-api-python-client.googlecode.com",
    "gdata-python-client.googlecode.com", "google-maps-utility-library-v3.googlecode.com",
    "gmaps-utility-library.googlecode.com", "gdata-java-client.googlecode.com",
    "earth-api-samples.googlecode.com", "developers.google.com", "appengine.google.com",
    "appspot.com", "closure-compiler.appspot.com", "googlehosted.l.googleusercontent.com",
    "ghs.google.com", "goo.gl", "chrome.google.com", "tools.google.com", "dl.google.com",
    "dl-ssl.google.com", "update.googleapis.com", "safebrowsing.clients.google.com",
    "safebrowsing-cache.google.com", "android.clients.google.com", "market.android.com",
    "play.google.com", "developer.android.com", "www.chromium.org", "support.google.com",
    "productforums.google.com",
])


def lines_of_preset():
    lines = XP_DEFAULT[:17]
    lines += [f"{LOOPBACK} {name}" for name in PRESET_HEAD]
    for header, names in BLOCKED_GROUPS:
        lines.append(header)
        lines += [f"{LOOPBACK} {name}" for name in names]
    header, names = GOOGLE_GROUP
    lines.append(header)
    lines += [f"{GOOGLE_FRONT_END}\t{name}" for name in names]
    return lines


def write_text(file_name, lines):
    (HERE / file_name).write_bytes("\r\n".join(lines).encode("gbk"))


if __name__ == "__main__":
    write_text("xp-default.hosts", XP_DEFAULT)
    write_text("adblock-preset.hosts", lines_of_preset())
