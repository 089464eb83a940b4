<html>
<head>
<meta name="page" content="home">
</head>
<body class='home'>
<h1><?cs var:localize("messages.title") ?></h1>
<p><?cs var:localize("messages.welcome") ?></p>
<?cs if:time_string ?><p><?cs var:localize("messages.device_time") ?> <span id="device-time"><?cs var:html_escape(time_string) ?></span></p><?cs /if ?>
<ul class='pages'>
<?cs each:f = features ?><?cs if:f.action != "home" ?><li><a href="webadmin?action=<?cs var:url_escape(f.action) ?>"><?cs var:localize(f.label) ?></a></li>
<?cs /if ?><?cs /each ?></ul>
<p><?cs var:localize("messages.current_action:" + current_action) ?></p>
</body>
</html>
