<html>
<head>
<meta name="page" content="wds">
</head>
<body class='wds'>
<h1><?cs var:localize("wds.title") ?></h1>
<form class='wds' method="post" action="webadmin">
<input type="hidden" name="action" value="wds">
<table class='wds'>
<tr><th><?cs var:localize("wds.link") ?></th><th><?cs var:localize("wds.state") ?></th><th><?cs var:localize("wds.remote") ?></th><th><?cs var:localize("wds.security") ?></th><th><?cs var:localize("wds.key") ?></th></tr>
<?cs each:w = device.wds_s ?><?cs set:wds.f = "wds." + name(w) ?>
<tr id="wds-<?cs var:html_escape(name(w)) ?>">
<td><?cs var:html_escape(name(w)) ?></td>
<td><select id="status-<?cs var:html_escape(name(w)) ?>" name="<?cs var:html_escape(wds.f) ?>.status"><option value="up"<?cs if:w.status == "up" ?> selected<?cs /if ?>><?cs var:localize("wds.on") ?></option><option value="down"<?cs if:w.status != "up" ?> selected<?cs /if ?>><?cs var:localize("wds.off") ?></option></select></td>
<td><input type="text" id="remote-<?cs var:html_escape(name(w)) ?>" name="<?cs var:html_escape(wds.f) ?>.remote-mac" maxlength="17" value="<?cs var:html_escape(w.remote_mac) ?>"></td>
<td><select id="policy-<?cs var:html_escape(name(w)) ?>" name="<?cs var:html_escape(wds.f) ?>.wds-security-policy"><?cs each:p = Features.wds.policies ?><option value="<?cs var:p.keyword ?>"<?cs if:w.wds_security_policy == p.keyword ?> selected<?cs /if ?>><?cs var:localize("wds.policy." + name(p)) ?></option><?cs /each ?></select></td>
<td><input type="password" id="key-<?cs var:html_escape(name(w)) ?>" name="<?cs var:html_escape(wds.f) ?>.wds-wpa-psk-key" autocomplete="off" value="<?cs if:string.length(w.wds_wpa_psk_key) ?>@unchanged@<?cs /if ?>"></td>
</tr>
<?cs /each ?>
</table>
<button type="submit"><?cs var:localize("wds.apply") ?></button>
</form>
</body>
</html>
